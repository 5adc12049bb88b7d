// SPDX-License-Identifier: GPL-3.0-or-later
// Cartridge access through the board: the mode selections, the table of
// access operations they install, the GBA save-memory access, the GB ROM
// programming width and the link key.
#pragma once

#include <cstdint>

namespace corvane {

using ReadOp = int32_t (*)(uint32_t address, uint8_t* dst, int32_t length);
using WriteOp = int32_t (*)(uint32_t address, const uint8_t* src, int32_t length);
// What a read gives when its command did not reach the board (any other
// negative result: the answer could not be read).
constexpr int32_t kReadCommandNotTaken = -2;
// addresses[i] and values[i] form pair i.
using WriteListOp = int32_t (*)(const int32_t* addresses, const int32_t* values, int32_t count);

// The process-wide access table. Slots are empty until the first mode
// selection; each selection fills its own group and leaves the other.
struct CartOps {
    // GB/GBC group
    ReadOp gbCpuRead = nullptr;
    WriteListOp gbCpuWrite = nullptr;
    WriteOp gbRamWrite = nullptr;
    WriteOp gbRomWrite = nullptr;
    // GBA group
    ReadOp gbaCpuRead = nullptr;
    WriteListOp gbaCpuWrite = nullptr;
    ReadOp gbaRamRead = nullptr;
    WriteOp gbaRamWrite = nullptr;
};

CartOps& cartOps();

// GbaSaveAccess numbers.
enum GbaSaveAccess : int32_t {
    kSaveSram = 0,
    kSaveFlash64k = 1,
    kSaveFlash128k = 2,
    kSaveEeprom512 = 3,
    kSaveEeprom8k = 4,
};

// BoardSelectGb + GbInit, then installs the GB group (8-bit ROM writes).
// The result of the second send: greater than 0 on success.
int32_t selectGbMode();
// BoardSelectGba + GbaInit, then installs the GBA group with SRAM access.
int32_t selectGbaMode();
// Numbers 0..4 choose the save pair; any other number changes nothing. Returns 0.
int32_t selectGbaSaveAccess(int32_t access);
// Non-zero: GbRomWrite16, zero: GbRomWrite8. Returns 0.
int32_t setGbRomWriteWidth(int32_t flag);
// Sends GbaFlashErase and returns at once with the send's result.
int32_t eraseGbaFlashSave();
// Sends BoardGetKey and reads `length` bytes of the answer; 1 when fetched.
int32_t fetchLinkKey(uint8_t* dst, int32_t length);
// Keys the link cipher with the first 8 bytes of key.
void setLinkKey(const uint8_t* key);
// Blowfish ECB in place over the whole 8-byte blocks; a block is two 32-bit
// words, little-endian, bytes 0..3 the left half. A shorter tail (the last
// chunk of a ROM whose size is not a multiple of the chunk) goes out as it
// is, so the board can always restore the exact bytes.
void encipherBlocks(uint8_t* buf, int32_t length);
void decipherBlocks(uint8_t* buf, int32_t length);
// The SRAM read, whatever the gbaRamRead slot holds.
int32_t gbaSramRead(uint32_t address, uint8_t* dst, int32_t length);

} // namespace corvane
