// SPDX-License-Identifier: GPL-3.0-or-later
// Flash chips: the command sequences and CFI answers of the 8-bit and
// 16-bit GB chips, erase busy status, programming semantics and banked
// addressing on the flash cartridge; the GBA FLASH save chip.
#include "VboardTestUtil.h"

#include "tools/vboard/FlashChip.h"

namespace corvane::vboard {
namespace {

using testutil::ManualClock;

struct Width {
    int bits;
    uint16_t unlock1;
    uint16_t unlock2;
};
constexpr Width kX8{8, 0x555, 0x2AA};
constexpr Width kX16{16, 0xAAA, 0x555};

class FlashCart : public ::testing::TestWithParam<Width> {
protected:
    std::unique_ptr<Cartridge> make(uint32_t chipSize, const std::vector<uint8_t>& image = {}) {
        CartConfig config;
        config.flashWidth = GetParam().bits;
        config.flashSize = chipSize;
        config.flashErased = image.empty();
        config.eraseMs = 1500;
        config.clock = clock.fn();
        std::string error;
        auto cart = makeCartridge(image, config, &error);
        EXPECT_NE(cart, nullptr) << error;
        return cart;
    }
    void unlock(Cartridge& c, const Width& w) {
        c.gbWrite(w.unlock1, 0xAA);
        c.gbWrite(w.unlock2, 0x55);
    }
    void chipErase(Cartridge& c, const Width& w) {
        unlock(c, w);
        c.gbWrite(w.unlock1, 0x80);
        unlock(c, w);
        c.gbWrite(w.unlock1, 0x10);
    }
    void program(Cartridge& c, const Width& w, uint16_t address, uint8_t value) {
        unlock(c, w);
        c.gbWrite(w.unlock1, 0xA0);
        c.gbWrite(address, value);
    }
    ManualClock clock;
};

TEST_P(FlashCart, CfiQueryAnswersInTheChipsWidth) {
    const Width w = GetParam();
    auto cart = make(0x400000, std::vector<uint8_t>(0x8000, 0x11));
    cart->gbWrite(0xAA, 0x98);
    if (w.bits == 16) {
        EXPECT_EQ(cart->gbRead(0x20), 'Q');
        EXPECT_EQ(cart->gbRead(0x21), 0x00);
        EXPECT_EQ(cart->gbRead(0x22), 'R');
        EXPECT_EQ(cart->gbRead(0x24), 'Y');
        EXPECT_EQ(cart->gbRead(0x4E), 22); // 2^22 = 4 MiB
    } else {
        EXPECT_EQ(cart->gbRead(0x10), 'Q');
        EXPECT_EQ(cart->gbRead(0x11), 'R');
        EXPECT_EQ(cart->gbRead(0x12), 'Y');
        EXPECT_EQ(cart->gbRead(0x27), 22);
        // The program's probe looks for QRY at 0x20/0x22/0x24: not there.
        EXPECT_FALSE(cart->gbRead(0x20) == 'Q' && cart->gbRead(0x22) == 'R' &&
                     cart->gbRead(0x24) == 'Y');
    }
    cart->gbWrite(0x0000, 0xF0); // reset
    EXPECT_EQ(cart->gbRead(0x20), 0x11);
}

TEST_P(FlashCart, ChipEraseIsBusyThenReadsFF) {
    const Width w = GetParam();
    auto cart = make(0x100000, std::vector<uint8_t>(0x100000, 0x00));
    chipErase(*cart, w);
    const uint8_t a = cart->gbRead(0x0000);
    const uint8_t b = cart->gbRead(0x0000);
    EXPECT_EQ(a & 0x80, 0); // DQ7 = 0 while erasing
    EXPECT_EQ(b & 0x80, 0);
    EXPECT_NE(a & 0x40, b & 0x40);   // DQ6 toggles
    program(*cart, w, 0x0100, 0x12); // ignored while busy
    clock.now += 1499;
    EXPECT_NE(cart->gbRead(0x0000), 0xFF);
    clock.now += 1;
    EXPECT_EQ(cart->gbRead(0x0000), 0xFF);
    const std::vector<uint8_t> rom = cart->romImage();
    EXPECT_EQ(std::count(rom.begin(), rom.end(), 0xFF), static_cast<long>(rom.size()));
}

TEST_P(FlashCart, OtherWidthsSequencesDoNothing) {
    const Width w = GetParam();
    const Width other = w.bits == 8 ? kX16 : kX8;
    auto cart = make(0x100000, std::vector<uint8_t>(0x100000, 0x00));
    chipErase(*cart, other);
    EXPECT_EQ(cart->gbRead(0x0000), 0x00);
    clock.now += 5000;
    EXPECT_EQ(cart->romImage()[0x1234], 0x00);
    auto erased = make(0x100000);
    program(*erased, other, 0x0200, 0x5A);
    EXPECT_EQ(erased->gbRead(0x0200), 0xFF);
}

TEST_P(FlashCart, ProgramsLikeFlashThroughTheMappedBank) {
    const Width w = GetParam();
    auto cart = make(0x100000);
    program(*cart, w, 0x0150, 0x3C);
    EXPECT_EQ(cart->gbRead(0x0150), 0x3C);
    program(*cart, w, 0x0150, 0xF5); // only clears bits: 0x3C & 0xF5
    EXPECT_EQ(cart->gbRead(0x0150), 0x34);
    cart->gbWrite(0x2000, 0x21); // bank 0x21 at 0x4000
    program(*cart, w, 0x4003, 0x99);
    EXPECT_EQ(cart->romImage()[0x21 * 0x4000 + 3], 0x99);
    EXPECT_EQ(cart->gbRead(0x4003), 0x99);
    cart->gbWrite(0x2000, 0x01);
    EXPECT_EQ(cart->gbRead(0x4003), 0xFF);
    // A program sequence broken by another write leaves the chip alone.
    unlock(*cart, w);
    cart->gbWrite(0x2100, 0x01);
    cart->gbWrite(w.unlock1, 0xA0);
    cart->gbWrite(0x0160, 0x00);
    EXPECT_EQ(cart->gbRead(0x0160), 0xFF);
}

INSTANTIATE_TEST_SUITE_P(Widths, FlashCart, ::testing::Values(kX8, kX16),
                         [](const auto& p) { return "x" + std::to_string(p.param.bits); });

TEST(FlashCartConfig, SizesAndRamFromTheOptions) {
    CartConfig config;
    config.flashWidth = 16;
    std::string error;
    auto cart = makeCartridge(std::vector<uint8_t>(0x30000, 0x00), config, &error);
    ASSERT_NE(cart, nullptr) << error;
    EXPECT_EQ(cart->romImage().size(), 0x40000U); // rounded up to a power of two
    EXPECT_EQ(cart->romImage()[0x30000], 0xFF);
    EXPECT_EQ(cart->saveImage().size(), 0x8000U); // no header: 32 KiB RAM
    config.flashSize = 0x20000;
    EXPECT_EQ(makeCartridge(std::vector<uint8_t>(0x30000, 0x00), config, &error), nullptr);
    EXPECT_NE(error.find("larger than the flash chip"), std::string::npos);
    config.flashWidth = 12;
    EXPECT_EQ(makeCartridge(std::vector<uint8_t>(0x8000, 0x00), config, &error), nullptr);
}

TEST(GbaFlashChip, BankSwitchProgramAndErase) {
    ManualClock clock;
    FlashChip chip(FlashChip::Flavour::GbaSave, std::vector<uint8_t>(0x20000, 0xFF), 100,
                   clock.fn());
    auto seq = [&](uint8_t command) {
        chip.write(0x5555, 0xAA);
        chip.write(0x2AAA, 0x55);
        chip.write(0x5555, command);
    };
    seq(0xB0);
    chip.write(0x0000, 1); // bank 1
    seq(0xA0);
    chip.write(0x0010, 0x42);
    EXPECT_EQ(chip.content()[0x10010], 0x42);
    EXPECT_EQ(chip.read(0x0010), 0x42);
    seq(0xB0);
    chip.write(0x0000, 0);
    EXPECT_EQ(chip.read(0x0010), 0xFF);
    seq(0x90); // identification
    EXPECT_EQ(chip.read(0), 0xC2);
    EXPECT_EQ(chip.read(1), 0x09);
    chip.write(0, 0xF0);
    seq(0x80);
    seq(0x10);
    EXPECT_TRUE(chip.busy());
    EXPECT_NE(chip.read(0), 0xFF);
    clock.now += 100;
    EXPECT_FALSE(chip.busy());
    EXPECT_EQ(chip.content()[0x10010], 0xFF);
}

} // namespace
} // namespace corvane::vboard
