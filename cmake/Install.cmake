# SPDX-License-Identifier: GPL-3.0-or-later
# Where the installed programs go. Both look for their cartridge scripts
# (mapper/) and translations (translations/) beside their executable, so the
# programs and those two folders share one folder, CORVANE_INSTALL_APPDIR:
# lib/corvane on Linux, with links to the programs in bin/, and the top of
# the zip on Windows.
#
# Components: "program" (the programs, the scripts, the translations, the
# desktop entry and the icons: what the packages hold) and "tools" (the
# virtual board and the test-cartridge generator).
include(GNUInstallDirs)
if(WIN32)
    set(CORVANE_INSTALL_APPDIR ".")
else()
    set(CORVANE_INSTALL_APPDIR "lib/corvane")
endif()

# corvane_install_program(target): the program into CORVANE_INSTALL_APPDIR,
# and on Linux a relative link to it in bin/ (the program finds its folder
# through the link).
function(corvane_install_program target)
    install(TARGETS ${target} RUNTIME DESTINATION "${CORVANE_INSTALL_APPDIR}" COMPONENT program)
    if(NOT WIN32)
        set(link "${CMAKE_CURRENT_BINARY_DIR}/install-links/${target}")
        file(MAKE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/install-links")
        file(RELATIVE_PATH target_path "/usr/${CMAKE_INSTALL_BINDIR}"
             "/usr/${CORVANE_INSTALL_APPDIR}/${target}")
        file(CREATE_LINK "${target_path}" "${link}" SYMBOLIC)
        install(FILES "${link}" DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT program)
    endif()
endfunction()
