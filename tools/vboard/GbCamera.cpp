// SPDX-License-Identifier: GPL-3.0-or-later
// The Pocket Camera's controller.
#include "tools/vboard/GbCartBase.h"

namespace corvane::vboard {
namespace {

// 0x0000-0x1FFF: 0x0A lets the RAM be written (it reads whatever this says);
// 6-bit ROM bank at 0x2000-0x3FFF (bank 0 may be chosen); 0x4000-0x5FFF: bits
// 0-3 the RAM bank, bit 4 shows the camera's registers at 0xA000-0xBFFF
// instead. The registers are write-only but for 0xA000, whose bit 0 tells a
// capture under way: no capture is ever under way here, so they read 0x00.
class CameraCart final : public GbCartBase {
public:
    CameraCart(std::vector<uint8_t> rom, uint32_t ramSize)
        : GbCartBase(Mapper::Camera, std::move(rom), ramSize) {}
    void reset() override {
        ramEnabled_ = false;
        bank_ = 1;
        ramBank_ = 0;
        registers_ = false;
    }
    uint8_t gbRead(uint16_t a) override {
        if (const auto b = outsideRam(a, bank_)) {
            return *b;
        }
        return registers_ ? 0x00 : ramAt(ramBank_, a);
    }
    void gbWrite(uint16_t a, uint8_t v) override {
        if (a < 0x2000) {
            ramEnabled_ = enableValue(v);
        } else if (a < 0x4000) {
            bank_ = v & 0x3FU;
        } else if (a < 0x6000) {
            ramBank_ = v & 0x0FU;
            registers_ = (v & 0x10U) != 0;
        } else if (isRam(a) && ramEnabled_ && !registers_) {
            ramPut(ramBank_, a, v);
        }
    }

private:
    uint32_t bank_ = 1;
    uint32_t ramBank_ = 0;
    bool registers_ = false;
};

} // namespace

std::unique_ptr<Cartridge> makeCameraCart(std::vector<uint8_t> rom, uint32_t ramSize) {
    return std::make_unique<CameraCart>(std::move(rom), ramSize);
}

} // namespace corvane::vboard
