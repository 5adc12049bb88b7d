// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/Checksums.h"

#include <gcrypt.h>
#include <zlib.h>

#include <algorithm>
#include <limits>
#include <mutex>

namespace corvane {

uint32_t crc32(const uint8_t* data, size_t length, uint32_t crc) {
    uLong c = crc;
    // zlib takes at most a uInt at a time.
    while (length > 0) {
        const auto piece =
            static_cast<uInt>(std::min<size_t>(length, std::numeric_limits<uInt>::max()));
        c = ::crc32(c, data, piece);
        data += piece;
        length -= piece;
    }
    return static_cast<uint32_t>(c);
}

namespace {

std::string digestHex(int algorithm, const uint8_t* data, size_t length) {
    static std::once_flag ready;
    std::call_once(ready, [] {
        gcry_check_version(nullptr);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    });
    unsigned char digest[64];
    const unsigned int size = gcry_md_get_algo_dlen(algorithm);
    gcry_md_hash_buffer(algorithm, digest, data, length);
    static const char hex[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * size);
    for (unsigned int i = 0; i < size; ++i) {
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 0xF];
    }
    return text;
}

} // namespace

std::string sha1Hex(const uint8_t* data, size_t length) {
    return digestHex(GCRY_MD_SHA1, data, length);
}

std::string sha256Hex(const uint8_t* data, size_t length) {
    return digestHex(GCRY_MD_SHA256, data, length);
}

} // namespace corvane
