# SPDX-License-Identifier: GPL-3.0-or-later
# The checksum libraries: zlib for CRC-32, libgcrypt for SHA-1. Both come
# from Debian for Linux and for MinGW-w64; the Windows build links them
# statically so the command-line tool needs no DLLs of theirs.
if(WIN32)
    set(ZLIB_USE_STATIC_LIBS ON)
    set(_corvane_gcrypt_names libgcrypt.a gcrypt)
    set(_corvane_gpgerror_names libgpg-error.a gpg-error)
else()
    set(_corvane_gcrypt_names gcrypt)
    set(_corvane_gpgerror_names gpg-error)
endif()
find_package(ZLIB REQUIRED)
find_path(GCRYPT_INCLUDE_DIR gcrypt.h REQUIRED)
find_library(GCRYPT_LIBRARY NAMES ${_corvane_gcrypt_names} REQUIRED)
find_library(GPGERROR_LIBRARY NAMES ${_corvane_gpgerror_names} REQUIRED)
add_library(corvane::gcrypt INTERFACE IMPORTED)
set_target_properties(corvane::gcrypt PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${GCRYPT_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES "${GCRYPT_LIBRARY};${GPGERROR_LIBRARY}")
if(WIN32)
    set_property(TARGET corvane::gcrypt APPEND PROPERTY INTERFACE_LINK_LIBRARIES ws2_32)
endif()
