// SPDX-License-Identifier: GPL-3.0-or-later
// Blowfish as published (64-bit blocks, 16 rounds), used as the link cipher
// for GB ROM programming data. Blocks are two 32-bit words stored
// little-endian: bytes 0..3 the left half, bytes 4..7 the right half.
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvane {

class Blowfish {
public:
    Blowfish(); // unkeyed: the start values only
    void setKey(const uint8_t* key, size_t length);
    void encrypt(uint32_t& left, uint32_t& right) const;
    void decrypt(uint32_t& left, uint32_t& right) const;
    // ECB over the whole 8-byte blocks of buf, in place. A tail shorter than a
    // block is left as it is: enciphering it in part could not be undone by
    // the receiver, and nothing past `length` is read or changed.
    void encryptBlocks(uint8_t* buf, size_t length) const;
    void decryptBlocks(uint8_t* buf, size_t length) const;

private:
    uint32_t f(uint32_t x) const;
    uint32_t p_[18];
    uint32_t s_[4][256];
};

} // namespace corvane
