// SPDX-License-Identifier: GPL-3.0-or-later
// Test cartridge images: GB/GBC images with a valid header for every
// controller and size, GBA images with a valid header for every save kind,
// filled with deterministic pseudo-random data (seeded) so that every bank
// differs. Each 16 KiB GB bank (each 64 KiB GBA block) starts with a stamp
// "BANK" + its number (16 bits, little-endian) where the header does not sit.
#pragma once

#include "tools/vboard/Cartridge.h"

#include <cstdint>
#include <string>
#include <vector>

namespace corvane::mkcart {

struct GbSpec {
    vboard::Mapper mapper = vboard::Mapper::Mbc5;
    uint32_t romSize = 0x8000; // bytes: 32 KiB << n, up to 8 MiB
    uint32_t ramSize = 0;      // bytes: 0, 2 KiB, 8 KiB, 32 KiB, 64 KiB, 128 KiB;
                               // MBC7: its EEPROM, 256 or 512 (0: 256)
    bool battery = true;       // types with a battery where the controller has one
    bool rtc = false;          // MBC3 / MBC30 with the clock (types 0x0F/0x10)
    bool rumble = false;       // MBC5 rumble types (0x1C..0x1E)
    bool cgb = false;          // CGB flag 0x80 at 0x143
    std::string title = "CORVANE TEST";
    uint64_t seed = 1;
};

struct GbaSpec {
    uint32_t romSize = 0x400000; // bytes, up to 32 MiB (any multiple of 4)
    vboard::GbaSave save = vboard::GbaSave::None;
    std::string title = "CORVANETEST"; // up to 12 characters
    std::string gameCode = "CVTE";     // 4 characters
    std::string maker = "01";          // 2 characters
    uint64_t seed = 1;
};

// The header's cartridge type byte (0x147) for a spec; -1 when the
// combination does not exist (e.g. MBC2 with external RAM).
int gbCartType(const GbSpec& spec);
// ROM size code (0x148) and RAM size code (0x149); -1 for sizes without one.
int gbRomSizeCode(uint32_t romSize);
int gbRamSizeCode(uint32_t ramSize);

// The images; empty with a message in *error for an impossible spec.
std::vector<uint8_t> makeGbImage(const GbSpec& spec, std::string* error = nullptr);
std::vector<uint8_t> makeGbaImage(const GbaSpec& spec, std::string* error = nullptr);

// A save file with pseudo-random content in the layout the board reads and
// writes: plain bytes; MBC2 512 bytes of one nibble each (upper nibble set);
// MBC7 the 256 or 512 EEPROM bytes; TAMA5 its 32 bytes; MBC3 and MBC30 with
// clock the RAM and the 48-byte clock block; HuC-3 the RAM and its 17-byte
// clock block. Empty when the cartridge has no save.
std::vector<uint8_t> makeGbSave(const GbSpec& spec, uint64_t seed);
std::vector<uint8_t> makeGbaSave(vboard::GbaSave save, uint64_t seed);

// Pseudo-random bytes (splitmix64 stream of the seed).
std::vector<uint8_t> randomBytes(size_t length, uint64_t seed);

// Writes bytes to a file (temporary file, then rename); false with a message.
bool writeFileAtomic(const std::string& path, const std::vector<uint8_t>& bytes,
                     std::string* error);
bool readFile(const std::string& path, std::vector<uint8_t>& bytes, std::string* error);

} // namespace corvane::mkcart
