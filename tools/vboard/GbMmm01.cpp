// SPDX-License-Identifier: GPL-3.0-or-later
// The MMM01, the controller of multi-game cartridges with a menu.
#include "tools/vboard/GbCartBase.h"

namespace corvane::vboard {
namespace {

// As the public documentation describes it: Pan Docs, "MMM01" (gbdev's
// pandocs, src/MMM01.md, from the tauwasser wiki's MMM01 page).
//
// At power-on unmapped: 0x0000-0x7FFF shows the ROM's last 32 KiB whatever
// the registers hold (every ROM bank bit reads 1 but for bit 0, which follows
// A14). Registers, all 0 at power-on:
//   0x0000-0x1FFF  bits 0-3 RAM enable (0x0A), bits 4-5 RAM bank mask, bit 6
//                  map (the controller is mapped from then on)
//   0x2000-0x3FFF  bits 0-4 ROM bank low, bits 5-6 ROM bank mid
//   0x4000-0x5FFF  bits 0-1 RAM bank low, bits 2-3 RAM bank high, bits 4-5
//                  ROM bank high, bit 6 locks the mode
//   0x6000-0x7FFF  bit 0 mode, bits 2-5 ROM bank mask (of ROM bank low's bits
//                  1-4; bit 0 is always writable)
// The masks are write locks: a masked bit of ROM bank low or RAM bank low
// keeps its value, unmapped as well as mapped. Every other bit may be written
// while unmapped; mapped, the game writes only ROM bank low, RAM bank low and
// the mode (unless locked), as on an MBC1. Only GbInit (power-on) unmaps it.
// Mapped, 0x0000-0x3FFF shows bank high:mid:(low AND mask), 0x4000-0x7FFF
// bank high:mid:low, where low with its unmasked bits all 0 reads as low | 1.
// RAM bank: mode 0 takes RAM bank low's unmasked bits as 0 (the window stays
// on the game's first bank), mode 1 takes all of it; RAM bank high above.
// The documentation does not know whether RAM answers while unmapped: the
// model takes the reading under which a script that relies on it fails (no
// RAM until mapped). The multiplex bit (0x6000 bit 6), which no released
// cartridge set, is not modelled.
class Mmm01Cart final : public GbCartBase {
public:
    Mmm01Cart(std::vector<uint8_t> rom, uint32_t ramSize)
        : GbCartBase(Mapper::Mmm01, std::move(rom), ramSize) {}
    void reset() override {
        ramEnabled_ = false;
        mapped_ = false;
        low_ = 0;
        mid_ = 0;
        high_ = 0;
        romMask_ = 0;
        ramLow_ = 0;
        ramHigh_ = 0;
        ramMask_ = 0;
        mode_ = 0;
        modeLocked_ = false;
    }
    uint8_t gbRead(uint16_t a) override {
        if (a < 0x8000) {
            if (!mapped_) {
                return romAt(0x1FEU | ((a >> 14) & 1U), a);
            }
            const uint32_t outer = (mid_ << 5) | (high_ << 7);
            if (a < 0x4000) {
                return romAt(outer | (low_ & fixedLow()), a);
            }
            const bool zero = (low_ & ~fixedLow() & 0x1FU) == 0;
            return romAt(outer | (zero ? low_ | 1U : low_), a);
        }
        if (isRam(a)) {
            return ramReachable() ? ramAt(ramBank(), a) : 0xFF;
        }
        return 0xFF;
    }
    void gbWrite(uint16_t a, uint8_t v) override {
        if (a < 0x2000) {
            ramEnabled_ = enableValue(v);
            if (!mapped_) {
                ramMask_ = (v >> 4) & 0x03U;
                mapped_ = (v & 0x40U) != 0;
            }
        } else if (a < 0x4000) {
            low_ = (low_ & fixedLow()) | (v & 0x1FU & ~fixedLow());
            if (!mapped_) {
                mid_ = (v >> 5) & 0x03U;
            }
        } else if (a < 0x6000) {
            ramLow_ = (ramLow_ & ramMask_) | (v & 0x03U & ~ramMask_);
            if (!mapped_) {
                ramHigh_ = (v >> 2) & 0x03U;
                high_ = (v >> 4) & 0x03U;
                modeLocked_ = (v & 0x40U) != 0;
            }
        } else if (a < 0x8000) {
            if (!mapped_) {
                romMask_ = (v >> 2) & 0x0FU;
                mode_ = v & 0x01U;
            } else if (!modeLocked_) {
                mode_ = v & 0x01U;
            }
        } else if (isRam(a) && ramReachable()) {
            ramPut(ramBank(), a, v);
        }
    }

private:
    uint32_t fixedLow() const { return romMask_ << 1; }
    bool ramReachable() const { return mapped_ && ramEnabled_; }
    uint32_t ramBank() const {
        const uint32_t low = mode_ != 0 ? ramLow_ : ramLow_ & ramMask_;
        return low | (ramHigh_ << 2);
    }

    bool mapped_ = false;
    uint32_t low_ = 0;
    uint32_t mid_ = 0;
    uint32_t high_ = 0;
    uint32_t romMask_ = 0;
    uint32_t ramLow_ = 0;
    uint32_t ramHigh_ = 0;
    uint32_t ramMask_ = 0;
    uint32_t mode_ = 0;
    bool modeLocked_ = false;
};

} // namespace

std::unique_ptr<Cartridge> makeMmm01Cart(std::vector<uint8_t> rom, uint32_t ramSize) {
    return std::make_unique<Mmm01Cart>(std::move(rom), ramSize);
}

} // namespace corvane::vboard
