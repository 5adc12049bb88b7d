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

void initLibrary() {
    static std::once_flag ready;
    std::call_once(ready, [] {
        gcry_check_version(nullptr);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    });
}

std::string hexOf(const unsigned char* digest, unsigned int size) {
    static const char hex[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * size);
    for (unsigned int i = 0; i < size; ++i) {
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 0xF];
    }
    return text;
}

std::string digestHex(int algorithm, const uint8_t* data, size_t length) {
    initLibrary();
    unsigned char digest[64];
    gcry_md_hash_buffer(algorithm, digest, data, length);
    return hexOf(digest, gcry_md_get_algo_dlen(algorithm));
}

} // namespace

std::string sha1Hex(const uint8_t* data, size_t length) {
    Sha1 sha1;
    sha1.add(data, length);
    return sha1.hex();
}

Sha1::Sha1() : md_(nullptr) {
    initLibrary();
    gcry_md_hd_t md = nullptr;
    if (gcry_md_open(&md, GCRY_MD_SHA1, 0) == 0) {
        md_ = md;
    }
}

Sha1::~Sha1() {
    gcry_md_close(static_cast<gcry_md_hd_t>(md_));
}

void Sha1::add(const uint8_t* data, size_t length) {
    if (md_ != nullptr) {
        gcry_md_write(static_cast<gcry_md_hd_t>(md_), data, length);
    }
}

std::string Sha1::hex() {
    if (md_ == nullptr) {
        return {}; // the library could not make a context: no digest rather than a wrong one
    }
    const unsigned char* digest = gcry_md_read(static_cast<gcry_md_hd_t>(md_), GCRY_MD_SHA1);
    return hexOf(digest, gcry_md_get_algo_dlen(GCRY_MD_SHA1));
}

std::string sha256Hex(const uint8_t* data, size_t length) {
    return digestHex(GCRY_MD_SHA256, data, length);
}

} // namespace corvane
