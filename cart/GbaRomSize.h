// SPDX-License-Identifier: GPL-3.0-or-later
// The ROM size of a GBA cartridge, found on the bus: for cartridges the game
// table does not know (prototypes, homebrew, reproductions).
//
// A GBA cartridge shares its ROM bus between address and data: the reader
// puts the low 16 bits of the halfword address on the lines and the ROM
// answers on the same lines. Past the end of the ROM nothing answers, so the
// lines still hold the address: halfword n reads back n & 0xFFFF, little-
// endian, the open-bus pattern. A cartridge whose ROM chip ignores the
// address lines above its size answers instead with its ROM again (a
// mirror): past the end, address a reads what a % size reads. Either way,
// for a power-of-two size S every boundary at S or above reads as "past the
// end" (the pattern, or the block at 0 again), while ROM data does not.
//
// So the probe reads one block at every power-of-two boundary from 64 KiB to
// 16 MiB and takes as the size the smallest boundary from which on every
// boundary reads as past the end. Demanding it of every larger boundary too
// keeps a ROM that happens to hold the pattern, or a copy of its first block,
// at one boundary from being cut there: the ROM's data at the next boundary
// up shows that it goes on. When no boundary reads as past the end, the ROM
// fills the whole 32 MiB.
//
// The probe cannot see below 64 KiB (a smaller ROM is reported as 64 KiB),
// and it finds a flash cartridge's chip size, not the size of the image
// programmed into it: past the image a flash chip holds erased or older data.
#pragma once

#include <cstdint>
#include <functional>

namespace corvane {

struct GbaRomSizeProbe {
    enum class End {
        ReadFailed, // a read failed: nothing is known
        OpenBus,    // from romSize on, the bus reads the open-bus pattern
        Mirror,     // from romSize on, the bus repeats the ROM from its start
        Full,       // no end below 32 MiB: the ROM fills the whole space
    };
    End end = End::ReadFailed;
    int32_t romSize = 0; // bytes; 0 when a read failed
};

constexpr int32_t kGbaRomSpace = 0x2000000;    // 32 MiB
constexpr int32_t kGbaProbeSmallest = 0x10000; // 64 KiB
constexpr int32_t kGbaProbeBlock = 0x200;      // bytes read at each boundary

// Reads length bytes of the ROM bus from a byte address; false on failure.
using GbaRomReader = std::function<bool(uint32_t byteAddress, uint8_t* dst, int32_t length)>;

// One read at 0 and one at each boundary, kGbaProbeBlock bytes each.
GbaRomSizeProbe probeGbaRomSize(const GbaRomReader& read);

// The open-bus pattern of length bytes from a byte address (even).
void gbaOpenBusPattern(uint32_t byteAddress, uint8_t* dst, int32_t length);

} // namespace corvane
