// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/Blowfish.h"

#include <cstring>
#include <utility>

namespace corvane {
namespace {

const uint32_t kPi[18 + 4 * 256] = {
#include "device/BlowfishPi.inc"
};

uint32_t loadLe(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void storeLe(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// Whole blocks only: a tail shorter than a block stays as it is, so the
// receiver can always undo what was done and nothing past `length` is touched.
template <typename Fn> void eachBlock(uint8_t* buf, size_t length, Fn&& fn) {
    for (size_t at = 0; at + 8 <= length; at += 8) {
        uint32_t left = loadLe(buf + at);
        uint32_t right = loadLe(buf + at + 4);
        fn(left, right);
        storeLe(buf + at, left);
        storeLe(buf + at + 4, right);
    }
}

} // namespace

Blowfish::Blowfish() {
    std::memcpy(p_, kPi, sizeof p_);
    std::memcpy(s_, kPi + 18, sizeof s_);
}

uint32_t Blowfish::f(uint32_t x) const {
    return ((s_[0][x >> 24] + s_[1][(x >> 16) & 0xFF]) ^ s_[2][(x >> 8) & 0xFF]) + s_[3][x & 0xFF];
}

void Blowfish::encrypt(uint32_t& left, uint32_t& right) const {
    uint32_t l = left;
    uint32_t r = right;
    for (int i = 0; i < 16; ++i) {
        l ^= p_[i];
        r ^= f(l);
        std::swap(l, r);
    }
    std::swap(l, r);
    r ^= p_[16];
    l ^= p_[17];
    left = l;
    right = r;
}

void Blowfish::decrypt(uint32_t& left, uint32_t& right) const {
    uint32_t l = left;
    uint32_t r = right;
    for (int i = 17; i > 1; --i) {
        l ^= p_[i];
        r ^= f(l);
        std::swap(l, r);
    }
    std::swap(l, r);
    r ^= p_[1];
    l ^= p_[0];
    left = l;
    right = r;
}

void Blowfish::setKey(const uint8_t* key, size_t length) {
    std::memcpy(p_, kPi, sizeof p_);
    std::memcpy(s_, kPi + 18, sizeof s_);
    if (length > 0) {
        size_t k = 0;
        for (uint32_t& sub : p_) {
            uint32_t word = 0;
            for (int b = 0; b < 4; ++b) {
                word = word << 8 | key[k];
                k = (k + 1) % length;
            }
            sub ^= word;
        }
    }
    uint32_t l = 0;
    uint32_t r = 0;
    for (int i = 0; i < 18; i += 2) {
        encrypt(l, r);
        p_[i] = l;
        p_[i + 1] = r;
    }
    for (auto& box : s_) {
        for (int i = 0; i < 256; i += 2) {
            encrypt(l, r);
            box[i] = l;
            box[i + 1] = r;
        }
    }
}

void Blowfish::encryptBlocks(uint8_t* buf, size_t length) const {
    eachBlock(buf, length, [this](uint32_t& l, uint32_t& r) { encrypt(l, r); });
}

void Blowfish::decryptBlocks(uint8_t* buf, size_t length) const {
    eachBlock(buf, length, [this](uint32_t& l, uint32_t& r) { decrypt(l, r); });
}

} // namespace corvane
