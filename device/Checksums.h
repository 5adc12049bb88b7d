// SPDX-License-Identifier: GPL-3.0-or-later
// The checksums that dump lists and the firmware image use, from kept
// libraries: CRC-32 (the one of zip and PNG), SHA-1 and SHA-256.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace corvane {

// CRC-32 of data, continuing from crc (0 to start).
uint32_t crc32(const uint8_t* data, size_t length, uint32_t crc = 0);

// SHA-1 of data as 40 lower-case hex digits.
std::string sha1Hex(const uint8_t* data, size_t length);

// SHA-1 of data that arrives a piece at a time: the same digits as sha1Hex
// over all the pieces in order.
class Sha1 {
public:
    Sha1();
    ~Sha1();
    Sha1(const Sha1&) = delete;
    Sha1& operator=(const Sha1&) = delete;
    void add(const uint8_t* data, size_t length);
    // The digest of everything added; nothing may be added after it.
    std::string hex();

private:
    void* md_; // the library's hash context
};

// SHA-256 of data as 64 lower-case hex digits.
std::string sha256Hex(const uint8_t* data, size_t length);

} // namespace corvane
