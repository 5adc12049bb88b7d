// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in list of known good dumps, looked up by SHA-1.
#include "cart/KnownDumps.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace corvane;

TEST(KnownDumps, FoundBySha1InAnyCase) {
    struct Case {
        const char* sha1;
        const char* system;
        const char* title;
        uint32_t crc;
        int64_t size;
    } cases[] = {
        {"0007603e37adfec491fbce8ea510e22f777ec805", "GBA",
         "Majokko Cream-chan no Gokko Series 1 - Wannyan Idol Gakuen (Japan)", 0x91bebbee, 4194304},
        {"001DECC8331B4BEB94A01A1B6EF08E1BF2920ECE", "GBC", "N.Y. Race (Europe)", 0x62f560d8,
         1048576},
    };
    for (const Case& c : cases) {
        const auto dump = findKnownDump(c.sha1);
        ASSERT_TRUE(dump.has_value()) << c.sha1;
        EXPECT_EQ(dump->system, c.system);
        EXPECT_EQ(dump->title, c.title);
        EXPECT_EQ(dump->crc32, c.crc);
        EXPECT_EQ(dump->size, c.size);
    }
}

TEST(KnownDumps, UnknownOrMalformedFindsNothing) {
    EXPECT_FALSE(findKnownDump("0000000000000000000000000000000000000000").has_value());
    EXPECT_FALSE(findKnownDump("0007603e37adfec491fbce8ea510e22f777ec80").has_value());
    EXPECT_FALSE(findKnownDump("").has_value());
}

TEST(KnownDumps, EveryLineOfTheFileIsInTheProgram) {
    std::ifstream in(CORVANE_KNOWN_DUMPS_FILE);
    std::string line;
    size_t lines = 0;
    while (std::getline(in, line)) {
        ++lines;
        ASSERT_TRUE(findKnownDump(line.substr(0, 40)).has_value()) << line;
    }
    EXPECT_GT(lines, 5000u);
    EXPECT_EQ(knownDumpCount(), lines);
}
