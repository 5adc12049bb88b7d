// SPDX-License-Identifier: GPL-3.0-or-later
// Cartridge clocks in save files: the emulators' blocks made from the
// registers a script reads, and the registers to set from a block, the clock
// moved on by the time since the block was written.
#include "cart/ClockBlock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace corvane {
namespace {

uint64_t le(const std::vector<uint8_t>& b, size_t at, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) {
        v |= static_cast<uint64_t>(b[at + static_cast<size_t>(i)]) << (8 * i);
    }
    return v;
}

constexpr int64_t kNow = 1700000000;

TEST(ClockBlock, Mbc3BlockLayout) {
    // Unused register bits (a chip may read them as 1) are cleared.
    const uint8_t regs[5] = {0xC5, 0x3B, 0xF7, 0x2A, 0xFF};
    const std::vector<uint8_t> block = clockBlockFromRegisters(ClockKind::Mbc3, regs, kNow);
    ASSERT_EQ(block.size(), 48U);
    const uint64_t want[5] = {0x05, 0x3B, 0x17, 0x2A, 0xC1};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(le(block, 4 * i, 4), want[i]) << "current " << i;
        EXPECT_EQ(le(block, 20 + 4 * i, 4), want[i]) << "latched " << i;
    }
    EXPECT_EQ(le(block, 40, 8), static_cast<uint64_t>(kNow));
}

TEST(ClockBlock, Mbc3RegistersMoveOnFromTheStamp) {
    struct Case {
        const char* name;
        uint8_t regs[5];
        int64_t stampAgo; // seconds before now; -1: stamp 0
        int blockBytes;
        uint8_t want[5];
    };
    const Case cases[] = {
        {"no time passed", {59, 59, 23, 0xFF, 0x01}, 0, 48, {59, 59, 23, 0xFF, 0x01}},
        {"into the next day", {59, 59, 23, 0xFF, 0x00}, 2, 48, {1, 0, 0, 0x00, 0x01}},
        {"day 511 overflows", {0, 0, 0, 0xFF, 0x01}, 86400, 48, {0, 0, 0, 0x00, 0x80}},
        {"halted stays", {10, 20, 3, 4, 0x40}, 100000, 48, {10, 20, 3, 4, 0x40}},
        {"no stamp: as written", {61, 20, 3, 4, 0}, -1, 48, {61, 20, 3, 4, 0}},
        {"32-bit stamp", {0, 0, 0, 0, 0}, 3661, 44, {1, 1, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> block = clockBlockFromRegisters(
            ClockKind::Mbc3, c.regs, c.stampAgo < 0 ? 0 : kNow - c.stampAgo);
        block.resize(static_cast<size_t>(c.blockBytes));
        std::vector<uint8_t> regs;
        std::string error;
        ASSERT_TRUE(clockRegistersFromBlock(ClockKind::Mbc3, block.data(),
                                            static_cast<int64_t>(block.size()), kNow, regs, &error))
            << c.name << ": " << error;
        EXPECT_EQ(regs, std::vector<uint8_t>(c.want, c.want + 5)) << c.name;
    }
}

TEST(ClockBlock, Huc3RoundTripAndAdvance) {
    // Minute 0x59F (1439, the day's last), day 0xABC.
    const uint8_t nibbles[6] = {0xF, 0x9, 0x5, 0xC, 0xB, 0xA};
    const std::vector<uint8_t> block = clockBlockFromRegisters(ClockKind::Huc3, nibbles, kNow);
    ASSERT_EQ(block.size(), 17U);
    EXPECT_EQ(le(block, 0, 8), static_cast<uint64_t>(kNow));
    EXPECT_EQ(le(block, 8, 2), 1439U);
    EXPECT_EQ(le(block, 10, 2), 0xABCU);
    std::vector<uint8_t> regs;
    ASSERT_TRUE(
        clockRegistersFromBlock(ClockKind::Huc3, block.data(), 17, kNow + 59, regs, nullptr));
    EXPECT_EQ(regs, std::vector<uint8_t>(nibbles, nibbles + 6)); // not a whole minute yet
    ASSERT_TRUE(
        clockRegistersFromBlock(ClockKind::Huc3, block.data(), 17, kNow + 60, regs, nullptr));
    EXPECT_EQ(regs, (std::vector<uint8_t>{0, 0, 0, 0xD, 0xB, 0xA})); // midnight, next day
}

TEST(ClockBlock, WrongSizesAndKindsAreRefused) {
    const std::vector<uint8_t> block(48, 0);
    std::vector<uint8_t> regs;
    std::string error;
    EXPECT_FALSE(clockRegistersFromBlock(ClockKind::Mbc3, block.data(), 47, kNow, regs, &error));
    EXPECT_NE(error.find("48"), std::string::npos) << error;
    EXPECT_FALSE(clockRegistersFromBlock(ClockKind::Huc3, block.data(), 48, kNow, regs, &error));
    EXPECT_FALSE(clockRegistersFromBlock(ClockKind::None, block.data(), 48, kNow, regs, &error));
    EXPECT_EQ(clockRegisterBytes(ClockKind::None), 0);
    EXPECT_TRUE(isClockBlockSize(ClockKind::Mbc3, 44));
    EXPECT_FALSE(isClockBlockSize(ClockKind::Huc3, 44));
}

} // namespace
} // namespace corvane
