// SPDX-License-Identifier: GPL-3.0-or-later
// The dump board's command set and the layout of a command sector.
//
// Every command is one 512-byte sector written to CMD.CMD: 0x5A at byte 0,
// the group at byte 1, the code at byte 2, parameters from byte 3 (little
// endian) and CRC-16/XMODEM over bytes 0..509 stored high byte first at
// 510..511. GB commands carry data from byte 7, GBA commands from byte 12.
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvane {

constexpr int kSectorSize = 512;
constexpr uint8_t kSectorMagic = 0x5A;
constexpr int kSectorCrcOffset = 510;

// File names in the board drive's root.
constexpr const char* kCommandFile = "CMD.CMD";
constexpr const char* kInfoFile = "V-DRIVER.DMP";
constexpr const char* kDataFile = "DUMP.ROM";

// The identity block in the information file.
constexpr uint32_t kDeviceInfoOffset = 0x8000;
constexpr int kDeviceInfoSize = 16;

namespace group {
constexpr uint8_t Gb = 0x02;
constexpr uint8_t Gba = 0x03;
constexpr uint8_t Board = 0xF0;
} // namespace group

namespace cmd {
// group Board
constexpr uint8_t BoardSelectGb = 0x02;
constexpr uint8_t BoardSelectGba = 0x03;
constexpr uint8_t BoardGetKey = 0x04;
// group Gb
constexpr uint8_t GbInit = 0x01;
constexpr uint8_t GbRamWrite = 0x0C;
constexpr uint8_t GbCpuWrite = 0x0D;
constexpr uint8_t GbRomWrite8 = 0x0E;
constexpr uint8_t GbRomWrite16 = 0x0F;
// group Gba
constexpr uint8_t GbaInit = 0x01;
constexpr uint8_t GbaRomRead = 0x06;
constexpr uint8_t GbaFlashErase = 0x07;
constexpr uint8_t GbaFlash64kRead = 0x08;
constexpr uint8_t GbaFlash128kRead = 0x09;
constexpr uint8_t GbaFlash64kWrite = 0x0A;
constexpr uint8_t GbaFlash128kWrite = 0x0B;
constexpr uint8_t GbaEeprom512Read = 0x0C;
constexpr uint8_t GbaEeprom8kRead = 0x0D;
constexpr uint8_t GbaEeprom512Write = 0x0E;
constexpr uint8_t GbaEeprom8kWrite = 0x0F;
constexpr uint8_t GbaSramWrite = 0x10;
constexpr uint8_t GbaSramRead = 0x11;
constexpr uint8_t GbaCpuWrite = 0x13;
} // namespace cmd

// Field offsets and limits.
constexpr int kGbAddress = 3;       // 16 bits
constexpr int kGbCount = 5;         // 16 bits
constexpr int kGbValue = 5;         // 8 bits (GbCpuWrite)
constexpr int kGbData = 7;          // data bytes
constexpr int kGbChunk = 480;       // data bytes per GB write sector
constexpr int kGbaAddress = 4;      // 16, 24 or 32 bits
constexpr int kGbaCount = 8;        // 16 bits
constexpr int kGbaValue = 8;        // 16 bits (GbaCpuWrite)
constexpr int kGbaData = 12;        // data bytes
constexpr int kGbaReadChunk = 4096; // bytes per SRAM/FLASH read exchange
constexpr int kGbaWriteChunk = 256; // bytes per SRAM/FLASH/EEPROM write sector
constexpr int kLinkKeySize = 16;    // bytes the board answers to BoardGetKey

// Little-endian field access inside a sector.
inline void putLe(uint8_t* p, int width, uint32_t v) {
    for (int i = 0; i < width; ++i) {
        p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}
inline uint32_t getLe(const uint8_t* p, int width) {
    uint32_t v = 0;
    for (int i = 0; i < width; ++i) {
        v |= static_cast<uint32_t>(p[i]) << (8 * i);
    }
    return v;
}

// CRC-16/XMODEM: polynomial 0x1021, initial value 0, not reflected, no final XOR.
uint16_t crc16Xmodem(const uint8_t* data, size_t length, uint16_t crc = 0);

// Sets byte 0 to 0x5A and stores the CRC of bytes 0..509 at 510..511.
void sealSector(uint8_t* sector);
// True when byte 0 is 0x5A and bytes 510..511 hold the CRC of bytes 0..509.
bool sectorIsSealed(const uint8_t* sector);

} // namespace corvane
