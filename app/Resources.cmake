# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows resources alone, for the cross build of the Qt-free library,
# which has no Qt to build the program with: compiling them with the resource
# compiler checks the .rc, the icon and the manifest on every such build.
enable_language(RC)
add_library(corvane_resources OBJECT ${CMAKE_CURRENT_LIST_DIR}/corvane.rc)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/corvane.rc PROPERTIES
    OBJECT_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/icons/corvane.ico;${CMAKE_CURRENT_LIST_DIR}/corvane.manifest")
