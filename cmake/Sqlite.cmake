# SPDX-License-Identifier: GPL-3.0-or-later
# SQLite for the catalogue: Debian's libsqlite3-dev on Linux; for the Windows
# cross build the amalgamation that tools/setup.sh makes from Debian's sqlite3
# source package in third_party/sqlite3, compiled here as a static library
# (a Windows build without it looks for an installed SQLite).
set(CORVANE_SQLITE_SOURCE "${PROJECT_SOURCE_DIR}/third_party/sqlite3"
    CACHE PATH "SQLite amalgamation (sqlite3.c, sqlite3.h) for cross builds")
if(WIN32 AND EXISTS "${CORVANE_SQLITE_SOURCE}/sqlite3.c")
    add_library(corvane_sqlite3 STATIC "${CORVANE_SQLITE_SOURCE}/sqlite3.c")
    target_include_directories(corvane_sqlite3 SYSTEM PUBLIC "${CORVANE_SQLITE_SOURCE}")
    # No extensions loaded from files: the catalogue needs none.
    target_compile_definitions(corvane_sqlite3 PRIVATE SQLITE_THREADSAFE=1
        SQLITE_OMIT_LOAD_EXTENSION=1)
    # Third-party code: keep its own warnings out of our build log.
    if(MSVC)
        target_compile_options(corvane_sqlite3 PRIVATE /w)
    else()
        target_compile_options(corvane_sqlite3 PRIVATE -w)
    endif()
    add_library(SQLite::SQLite3 ALIAS corvane_sqlite3)
    set(CORVANE_HAVE_SQLITE ON)
    message(STATUS "SQLite: static build from ${CORVANE_SQLITE_SOURCE}")
else()
    find_package(SQLite3 QUIET)
    if(NOT SQLite3_FOUND)
        message(FATAL_ERROR "SQLite not found: install libsqlite3-dev, or for Windows put the"
            " amalgamation in ${CORVANE_SQLITE_SOURCE} (tools/setup.sh does both)")
    endif()
    set(CORVANE_HAVE_SQLITE ON)
endif()
