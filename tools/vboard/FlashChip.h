// SPDX-License-Identifier: GPL-3.0-or-later
// A NOR flash chip speaking the usual AMD/JEDEC command set, in the three
// flavours the board meets:
//  - GbX8:  an 8-bit chip on a GB flash cartridge. Command addresses are
//           compared on the low 11 bits: unlock 0x555<-0xAA, 0x2AA<-0x55.
//           CFI query 0x98 at 0x55 or 0xAA; CFI bytes are byte-wide.
//  - GbX16: a 16-bit chip in byte mode. Low 12 bits: unlock 0xAAA<-0xAA,
//           0x555<-0x55. CFI query 0x98 at 0xAA; byte address b reads CFI word
//           b >> 1 (even bytes the CFI byte, odd bytes 0x00).
//  - GbaSave: a GBA FLASH save chip (64 or 128 KiB) in the 64 KiB save window:
//           unlock 0x5555<-0xAA, 0x2AAA<-0x55, bank switch 0xB0 (128 KiB
//           only), 4 KiB sector erase 0x30; no CFI.
// All flavours: program 0xA0 (new = old AND data, immediate), chip erase
// 0x80 + unlock + 0x10 (busy for the configured time: reads give status with
// DQ7 = 0 and DQ6 toggling on every read; then everything reads 0xFF),
// autoselect 0x90, reset 0xF0 at any address.
#pragma once

#include "tools/vboard/Cartridge.h"

#include <cstdint>
#include <vector>

namespace corvane::vboard {

class FlashChip {
public:
    enum class Flavour { GbX8, GbX16, GbaSave };

    FlashChip(Flavour flavour, std::vector<uint8_t> content, uint32_t eraseMs, Clock clock);

    // A bus read or write at a chip byte address (GbaSave: the 16-bit window
    // offset; the chip adds its bank).
    uint8_t read(uint32_t address);
    void write(uint32_t address, uint8_t value);
    // Back to read mode (power-on); a running erase goes on.
    void reset();

    bool busy();
    uint32_t size() const { return static_cast<uint32_t>(data_.size()); }
    const std::vector<uint8_t>& content();
    void setContent(const std::vector<uint8_t>& bytes); // same size expected
    Flavour flavour() const { return flavour_; }

private:
    enum class Mode { Read, Cfi, Autoselect };
    enum class Step {
        Idle,
        Unlocked1,
        Unlocked2,
        Program,
        EraseSetup,
        EraseUnlocked1,
        EraseUnlocked2,
        BankSwitch
    };

    void settle();
    uint32_t mask(uint32_t address) const;
    bool isUnlock1(uint32_t address) const;
    bool isUnlock2(uint32_t address) const;
    bool isCfiQuery(uint32_t address) const;
    uint8_t cfiByte(uint32_t index) const;
    uint32_t arrayAddress(uint32_t address) const;

    Flavour flavour_;
    std::vector<uint8_t> data_;
    uint32_t eraseMs_;
    Clock clock_;
    Mode mode_ = Mode::Read;
    Step step_ = Step::Idle;
    uint32_t bank_ = 0;
    bool erasing_ = false;
    uint64_t eraseEnd_ = 0;
    bool toggle_ = false;
};

} // namespace corvane::vboard
