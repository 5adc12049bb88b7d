# SPDX-License-Identifier: GPL-3.0-or-later
# SQLite for the catalogue: Debian's libsqlite3-dev on Linux. A build for a
# target without it (the Windows cross build until its static SQLite is at
# hand) keeps no catalogue: CORVANE_HAVE_SQLITE is then OFF and the
# catalogue's calls say so.
find_package(SQLite3 QUIET)
if(SQLite3_FOUND)
    set(CORVANE_HAVE_SQLITE ON)
elseif(WIN32)
    set(CORVANE_HAVE_SQLITE OFF)
    message(STATUS "SQLite not found: this build keeps no catalogue")
else()
    message(FATAL_ERROR "SQLite not found: install libsqlite3-dev (tools/setup.sh does)")
endif()
