// SPDX-License-Identifier: GPL-3.0-or-later
// The MMM01, the controller of multi-game cartridges with a menu.
#include "tools/vboard/GbCartBase.h"

namespace corvane::vboard {
namespace {

// At power-on unmapped: 0x0000-0x7FFF shows the ROM's last 32 KiB (every ROM
// bank bit reads 1 but for bit 0, which follows A14), and every register bit
// may be written:
//   0x0000-0x1FFF  bits 0-3 RAM enable (0x0A), bits 4-5 RAM bank mask, bit 6
//                  map (the controller is mapped from then on)
//   0x2000-0x3FFF  bits 0-4 ROM bank bits 0-4, bits 5-6 ROM bank bits 5-6
//   0x4000-0x5FFF  bits 0-1 RAM bank bits 0-1, bits 2-3 RAM bank bits 2-3,
//                  bits 4-5 ROM bank bits 7-8, bit 6 locks the mode
//   0x6000-0x7FFF  bit 0 mode, bits 2-5 ROM bank mask (bank bits 1-4 that
//                  stay as set once mapped)
// Mapped, the game sees an MBC1: its writes reach ROM bank bits 0-4 outside
// the mask (a zero in the 5-bit register reads as 1), RAM bank bits 0-1
// outside the RAM bank mask, and the mode unless locked; 0x0000-0x3FFF shows
// the bank with the game's bits at 0. Only GbInit (power-on) unmaps it. The
// MBC1 mode's further effects (its upper bits at 0x0000) are not modelled.
// RAM answers in both states once enabled; its bank is bits 0-3.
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
            return romAt(outer | (low_ == 0 ? 1U : low_), a);
        }
        if (isRam(a)) {
            return ramEnabled_ ? ramAt(ramLow_ | (ramHigh_ << 2), a) : 0xFF;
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
            if (mapped_) {
                low_ = (low_ & fixedLow()) | (v & 0x1FU & ~fixedLow());
            } else {
                low_ = v & 0x1FU;
                mid_ = (v >> 5) & 0x03U;
            }
        } else if (a < 0x6000) {
            if (mapped_) {
                ramLow_ = (ramLow_ & ramMask_) | (v & 0x03U & ~ramMask_);
            } else {
                ramLow_ = v & 0x03U;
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
        } else if (isRam(a) && ramEnabled_) {
            ramPut(ramLow_ | (ramHigh_ << 2), a, v);
        }
    }

private:
    uint32_t fixedLow() const { return romMask_ << 1; }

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
