// SPDX-License-Identifier: GPL-3.0-or-later
// A fuzz input read as a stream of choices. Past its end every read gives
// zeros, so any input is a complete run.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace corvane::fuzz {

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool empty() const { return at_ >= size_; }
    size_t left() const { return size_ - at_; }

    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    bool flag() { return (byte() & 1) != 0; }
    uint32_t u16() { return byte() | static_cast<uint32_t>(byte()) << 8; }
    uint32_t u32() { return u16() | u16() << 16; }
    // 0..n-1 (n > 0), from as few bytes as n needs.
    uint32_t below(uint32_t n) {
        const uint32_t v = n <= 0x100 ? byte() : n <= 0x10000 ? u16() : u32();
        return v % n;
    }
    // Up to n bytes (fewer at the end of the input).
    std::vector<uint8_t> bytes(size_t n) {
        n = std::min(n, left());
        if (n == 0) {
            return {};
        }
        std::vector<uint8_t> out(data_ + at_, data_ + at_ + n);
        at_ += n;
        return out;
    }
    std::vector<uint8_t> rest() { return bytes(left()); }
    // Fills dst with the next n bytes, zeros past the end of the input.
    void fill(uint8_t* dst, size_t n) {
        const size_t k = std::min(n, left());
        if (k > 0) {
            std::memcpy(dst, data_ + at_, k);
        }
        if (n > k) {
            std::memset(dst + k, 0, n - k);
        }
        at_ += k;
    }
    std::string text(size_t n) {
        const std::vector<uint8_t> b = bytes(n);
        return std::string(b.begin(), b.end());
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// Stops the process with a message: a broken promise of the code under test.
[[noreturn]] void fail(const char* what);

#define FUZZ_CHECK(cond)                                                                           \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            ::corvane::fuzz::fail(__FILE__ ": " #cond);                                            \
        }                                                                                          \
    } while (false)

} // namespace corvane::fuzz
