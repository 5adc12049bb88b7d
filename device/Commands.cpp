// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/Commands.h"

#include <array>

namespace corvane {
namespace {

constexpr std::array<uint16_t, 256> makeCrcTable() {
    std::array<uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned crc = i << 8;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1;
        }
        table[i] = static_cast<uint16_t>(crc);
    }
    return table;
}

constexpr std::array<uint16_t, 256> kCrcTable = makeCrcTable();

} // namespace

uint16_t crc16Xmodem(const uint8_t* data, size_t length, uint16_t crc) {
    for (size_t i = 0; i < length; ++i) {
        crc = static_cast<uint16_t>((crc << 8) ^ kCrcTable[((crc >> 8) ^ data[i]) & 0xFF]);
    }
    return crc;
}

void sealSector(uint8_t* sector) {
    sector[0] = kSectorMagic;
    const uint16_t crc = crc16Xmodem(sector, kSectorCrcOffset);
    sector[kSectorCrcOffset] = static_cast<uint8_t>(crc >> 8);
    sector[kSectorCrcOffset + 1] = static_cast<uint8_t>(crc);
}

bool sectorIsSealed(const uint8_t* sector) {
    if (sector[0] != kSectorMagic) {
        return false;
    }
    const uint16_t crc = crc16Xmodem(sector, kSectorCrcOffset);
    return sector[kSectorCrcOffset] == static_cast<uint8_t>(crc >> 8) &&
           sector[kSectorCrcOffset + 1] == static_cast<uint8_t>(crc);
}

} // namespace corvane
