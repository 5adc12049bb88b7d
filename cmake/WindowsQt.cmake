# SPDX-License-Identifier: GPL-3.0-or-later
# Qt for the Windows build of the window program. Cross-built on Linux, it is
# the static Qt that tools/qt-mingw.sh builds from Debian's source
# (tools/windows.sh passes its cache as Qt5_DIR), and lrelease and Qt's own
# translations come from the build machine's Qt: .qm files are the same on
# every platform. Built on Windows, any Qt 5.15 with its LinguistTools.
if(CMAKE_CROSSCOMPILING)
    find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Widgets Test)
    file(GLOB _corvane_host_linguist /usr/lib/*/cmake/Qt5LinguistTools)
    find_package(Qt5LinguistTools 5.15 REQUIRED HINTS ${_corvane_host_linguist}
                 NO_CMAKE_FIND_ROOT_PATH)
else()
    find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Widgets Test LinguistTools)
endif()
get_target_property(CORVANE_QT_TYPE Qt5::Core TYPE)

# corvane_windows_executable(target [plugin...]): with a static Qt, a Windows
# program of one file: the compiler's runtime linked in, and of Qt's plugins
# only the Windows styles and the platform plugins named (Qt's CMake files
# import a static Qt's plugins into the executables that link it; every other
# plugin is left out). With a shared Qt, windeployqt brings the DLLs.
function(corvane_windows_executable target)
    if(CORVANE_QT_TYPE STREQUAL "STATIC_LIBRARY")
        target_link_options(${target} PRIVATE -static)
        set_target_properties(${target} PROPERTIES
            QT_PLUGINS "Qt5::QWindowsVistaStylePlugin;${ARGN}"
            QT_NO_PLUGINS "${Qt5Gui_PLUGINS};${Qt5Widgets_PLUGINS}")
    endif()
endfunction()
