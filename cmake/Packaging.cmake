# SPDX-License-Identifier: GPL-3.0-or-later
# Packages made with cpack from a build folder:
#   Linux:   cpack -G DEB  -> corvane_<version>_amd64.deb (both programs, the
#            scripts, translations, desktop entry and icons under /usr, and
#            the documents, manual pages and metadata of packaging/)
#   Windows: cpack -G ZIP  -> corvane-<version>-win64.zip (corvane.exe with a
#            static Qt, corvane-cli.exe, the scripts, the translations and the
#            licences; Qt and the compiler's runtime are linked in, so no DLLs)
# Only the "program" component goes in (cmake/Install.cmake).
set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VENDOR "Corvane")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Game Boy and Game Boy Advance cartridge dumper for the USB dump board")
# Debian wants the description's lines no longer than 80 characters.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Corvane reads and writes Game Boy, Game Boy Color and Game Boy Advance\n"
    "cartridges through the USB dump board: it copies a cartridge's ROM or save\n"
    "memory to a file, writes a save file back, programs GB/GBC flash cartridges\n"
    "and updates the board's firmware. A window program (corvane) and a\n"
    "command-line tool (corvane-cli).")
# A placeholder address until the project has a real one; a distributor sets
# their own with -DCORVANE_PACKAGE_CONTACT=...
set(CORVANE_PACKAGE_CONTACT "Corvane developers <corvane@corvane.example>" CACHE STRING
    "Maintainer named in the packages")
set(CPACK_PACKAGE_CONTACT "${CORVANE_PACKAGE_CONTACT}")
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};program;/")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/packages")
if(WIN32)
    # The licences in LICENSES/: the program's (GPL-3.0-or-later), with the
    # window program the statically linked Qt's (LGPL-3.0, from the Qt that
    # tools/qt-mingw.sh built), and where the source of both is.
    set(corvane_qt_licences)
    if(TARGET corvane AND Qt5_DIR)
        get_filename_component(corvane_qt_prefix "${Qt5_DIR}/../../.." ABSOLUTE)
        set(corvane_qt_share "${corvane_qt_prefix}/share/corvane")
        if(EXISTS "${corvane_qt_share}/LICENSE.LGPL3")
            install(FILES "${corvane_qt_share}/LICENSE.LGPL3" RENAME Qt-LGPL-3.0.txt
                    DESTINATION LICENSES COMPONENT program)
            install(FILES "${corvane_qt_share}/LICENSE.GPL3" RENAME Qt-GPL-3.0.txt
                    DESTINATION LICENSES COMPONENT program)
            file(READ "${corvane_qt_share}/qt-source.txt" corvane_qt_source)
        else()
            message(WARNING "${corvane_qt_share} has no Qt licence: build Qt with tools/qt-mingw.sh")
        endif()
    endif()
    configure_file(${CMAKE_CURRENT_LIST_DIR}/SOURCES.txt.in ${CMAKE_BINARY_DIR}/SOURCES.txt @ONLY)
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES.txt
            ${CMAKE_BINARY_DIR}/SOURCES.txt DESTINATION LICENSES COMPONENT program)
    # libgcrypt's licence, from the build machine's own copy of the text.
    if(EXISTS /usr/share/common-licenses/LGPL-2.1)
        install(FILES /usr/share/common-licenses/LGPL-2.1 RENAME LGPL-2.1.txt
                DESTINATION LICENSES COMPONENT program)
    endif()
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME "corvane-${PROJECT_VERSION}-win64")
else()
    set(CPACK_GENERATOR DEB)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION utils)
    # The libraries the programs link, as dpkg-shlibdeps finds them.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    # Without a CJK font the Chinese and Japanese windows show empty boxes.
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk")
endif()
include(CPack)
