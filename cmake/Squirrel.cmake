# SPDX-License-Identifier: GPL-3.0-or-later
# Provides the target corvane::squirrel: Squirrel 3.1 with its standard library.
# A Squirrel installed on the system (libsquirrel-dev) is used where present;
# otherwise the source that tools/setup.sh unpacks into third_party/squirrel3
# is compiled here as a static library (8-bit characters, single-precision
# floats; integers are pointer-sized as Squirrel 3.1 requires).

set(CORVANE_SQUIRREL_SOURCE "${PROJECT_SOURCE_DIR}/third_party/squirrel3"
    CACHE PATH "Unpacked Squirrel 3.1 source tree")
option(CORVANE_SYSTEM_SQUIRREL "Use an installed Squirrel library when one is found" ON)

set(_sq_found FALSE)
if(CORVANE_SYSTEM_SQUIRREL AND NOT CMAKE_CROSSCOMPILING)
    find_path(SQUIRREL_INCLUDE_DIR squirrel.h PATH_SUFFIXES squirrel3 squirrel)
    find_library(SQUIRREL_LIBRARY NAMES squirrel3 squirrel)
    find_library(SQSTDLIB_LIBRARY NAMES sqstdlib3 sqstdlib)
    if(SQUIRREL_INCLUDE_DIR AND SQUIRREL_LIBRARY AND SQSTDLIB_LIBRARY
       AND EXISTS "${SQUIRREL_INCLUDE_DIR}/sqstdio.h")
        add_library(corvane_squirrel INTERFACE)
        target_include_directories(corvane_squirrel SYSTEM INTERFACE "${SQUIRREL_INCLUDE_DIR}")
        target_link_libraries(corvane_squirrel INTERFACE "${SQSTDLIB_LIBRARY}" "${SQUIRREL_LIBRARY}")
        message(STATUS "Squirrel: system library ${SQUIRREL_LIBRARY}")
        set(_sq_found TRUE)
    endif()
endif()

if(NOT _sq_found)
    if(NOT EXISTS "${CORVANE_SQUIRREL_SOURCE}/squirrel/sqvm.cpp")
        message(FATAL_ERROR
            "Squirrel 3.1 source not found in ${CORVANE_SQUIRREL_SOURCE}; run tools/setup.sh first")
    endif()
    file(GLOB _sq_core "${CORVANE_SQUIRREL_SOURCE}/squirrel/*.cpp")
    file(GLOB _sq_std "${CORVANE_SQUIRREL_SOURCE}/sqstdlib/*.cpp")
    add_library(corvane_squirrel STATIC ${_sq_core} ${_sq_std})
    target_include_directories(corvane_squirrel SYSTEM PUBLIC "${CORVANE_SQUIRREL_SOURCE}/include")
    target_include_directories(corvane_squirrel PRIVATE
        "${CORVANE_SQUIRREL_SOURCE}/squirrel" "${CORVANE_SQUIRREL_SOURCE}/sqstdlib")
    set_target_properties(corvane_squirrel PROPERTIES POSITION_INDEPENDENT_CODE ON)
    # Third-party code: keep its own warnings out of our build log.
    if(MSVC)
        target_compile_options(corvane_squirrel PRIVATE /w)
    else()
        target_compile_options(corvane_squirrel PRIVATE -w -fno-strict-aliasing)
    endif()
    message(STATUS "Squirrel: static build from ${CORVANE_SQUIRREL_SOURCE}")
endif()
add_library(corvane::squirrel ALIAS corvane_squirrel)
