// SPDX-License-Identifier: GPL-3.0-or-later
// Cartridge access commands: what goes to the command file for each access
// operation, how bulk transfers are chunked, and the link cipher.
#include "device/Blowfish.h"
#include "device/CartOps.h"
#include "device/Commands.h"
#include "device/Link.h"
#include "tests/support/FakePlatform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <numeric>
#include <vector>

using namespace corvane;
using corvane::test::FakePlatform;
using corvane::test::ScopedPlatform;
using Op = FakePlatform::Op;

namespace {

using Bytes = std::vector<uint8_t>;

// The sectors of one command-file write.
std::vector<Bytes> sectorsOf(const FakePlatform::Event& write) {
    std::vector<Bytes> out;
    for (size_t at = 0; at + kSectorSize <= write.data.size(); at += kSectorSize) {
        out.emplace_back(write.data.begin() + static_cast<long>(at),
                         write.data.begin() + static_cast<long>(at + kSectorSize));
    }
    return out;
}

::testing::AssertionResult startsWith(const Bytes& s, const Bytes& head) {
    for (size_t i = 0; i < head.size(); ++i) {
        if (s[i] != head[i]) {
            return ::testing::AssertionFailure()
                   << "byte " << i << " is " << int(s[i]) << ", not " << int(head[i]);
        }
    }
    return ::testing::AssertionSuccess();
}

bool zeroBetween(const Bytes& s, size_t from, size_t to) {
    return std::all_of(s.begin() + static_cast<long>(from), s.begin() + static_cast<long>(to),
                       [](uint8_t b) { return b == 0; });
}

class CartOpsTest : public ::testing::Test {
protected:
    void SetUp() override {
        board = &fake.addBoardDrive('F', "BOARD", "KRV_PCB02_FW303");
        ASSERT_EQ(findBoard(), 1);
    }
    std::vector<FakePlatform::Event> commands() const { return fake.writesTo(kCommandFile); }
    std::vector<FakePlatform::Event> readsOf(const std::string& name) const {
        std::vector<FakePlatform::Event> out;
        for (const auto& e : fake.eventsOf(Op::Read)) {
            if (e.path.size() >= name.size() &&
                e.path.compare(e.path.size() - name.size(), name.size(), name) == 0) {
                out.push_back(e);
            }
        }
        return out;
    }

    FakePlatform fake;
    ScopedPlatform scoped{fake};
    FakePlatform::Drive* board = nullptr;
};

} // namespace

TEST_F(CartOpsTest, ModeSelectionSendsTwoSectorsAndFillsItsGroup) {
    cartOps() = CartOps{};
    fake.clearEvents();
    EXPECT_EQ(selectGbMode(), 512);
    auto w = commands();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_TRUE(startsWith(w[0].data, {0x5A, 0xF0, 0x02}));
    EXPECT_TRUE(startsWith(w[1].data, {0x5A, 0x02, 0x01}));
    EXPECT_NE(cartOps().gbCpuRead, nullptr);
    EXPECT_EQ(cartOps().gbaCpuRead, nullptr) << "the other group is left alone";

    fake.clearEvents();
    EXPECT_EQ(selectGbaMode(), 512);
    w = commands();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_TRUE(startsWith(w[0].data, {0x5A, 0xF0, 0x03}));
    EXPECT_TRUE(startsWith(w[1].data, {0x5A, 0x03, 0x01, 0, 0}));
    EXPECT_EQ(w[1].data[510], 0x0E);
    EXPECT_EQ(w[1].data[511], 0x00);

    board->files[kCommandFile].failOpen = true;
    EXPECT_EQ(selectGbMode(), 0);
}

TEST_F(CartOpsTest, SingleSectorCommandsAsTheBoardExpectsThem) {
    selectGbMode();
    selectGbaMode();
    struct Case {
        const char* what;
        std::function<void()> call;
        Bytes head;
        uint8_t crcHi, crcLo;
    };
    uint8_t buf[0x2000];
    const int32_t addr[] = {0xAA};
    const int32_t val[] = {0x98};
    const uint8_t ram[] = {0x12, 0x34};
    const Case cases[] = {
        {"gbCpuWrite (0xAA, 0x98)",
         [&] { cartOps().gbCpuWrite(addr, val, 1); },
         {0x5A, 0x02, 0x0D, 0xAA, 0x00, 0x98},
         0x4E,
         0x91},
        {"gbRamWrite 12 34 at 0xA000",
         [&] { cartOps().gbRamWrite(0xA000, ram, 2); },
         {0x5A, 0x02, 0x0C, 0x00, 0xA0, 0x02, 0x00, 0x12, 0x34},
         0x6C,
         0x16},
        {"gbaCpuRead 0x2000 at 0",
         [&] { cartOps().gbaCpuRead(0, buf, 0x2000); },
         {0x5A, 0x03, 0x06},
         0x7D,
         0x6A},
        {"gbaSramRead 16 at 0x100",
         [&] { gbaSramRead(0x100, buf, 16); },
         {0x5A, 0x03, 0x11, 0x00, 0x00, 0x01, 0x00, 0x00, 0x10, 0x00},
         0xEA,
         0xB5},
        {"fetchLinkKey", [&] { fetchLinkKey(buf, 16); }, {0x5A, 0xF0, 0x04}, 0x54, 0x36},
        {"gbaCpuWrite (0x08001234, 0xBEEF): 32-bit address, 16-bit value",
         [&] {
             const int32_t a[] = {0x08001234};
             const int32_t v[] = {0xBEEF};
             cartOps().gbaCpuWrite(a, v, 1);
         },
         {0x5A, 0x03, 0x13, 0x00, 0x34, 0x12, 0x00, 0x08, 0xEF, 0xBE},
         0x4C,
         0xAD},
        {"EEPROM 8K read of 8 at 0x123: a 16-bit address",
         [&] {
             selectGbaSaveAccess(kSaveEeprom8k);
             cartOps().gbaRamRead(0x123, buf, 8);
             selectGbaSaveAccess(kSaveSram);
         },
         {0x5A, 0x03, 0x0D, 0x00, 0x23, 0x01, 0x00, 0x00, 0x08, 0x00},
         0x92,
         0x79},
    };
    for (const Case& c : cases) {
        fake.clearEvents();
        c.call();
        const auto w = commands();
        ASSERT_EQ(w.size(), 1u) << c.what;
        ASSERT_EQ(w[0].data.size(), 512u) << c.what;
        EXPECT_TRUE(startsWith(w[0].data, c.head)) << c.what;
        EXPECT_TRUE(zeroBetween(w[0].data, c.head.size(), 510)) << c.what;
        EXPECT_EQ(w[0].data[510], c.crcHi) << c.what;
        EXPECT_EQ(w[0].data[511], c.crcLo) << c.what;
    }
}

TEST_F(CartOpsTest, AnswersAreReadFromTheRightFile) {
    selectGbaMode();
    uint8_t buf[0x2000];
    struct Case {
        const char* what;
        std::function<int32_t()> call;
        const char* file;
        uint32_t offset, length;
        int32_t result;
    } cases[] = {
        {"gbaCpuRead", [&] { return cartOps().gbaCpuRead(0x1234, buf, 0x2000); }, kDataFile, 0,
         0x2000, 0x2000},
        {"gbaSramRead", [&] { return gbaSramRead(0x100, buf, 16); }, kInfoFile, 0, 512, 16},
        {"fetchLinkKey", [&] { return fetchLinkKey(buf, 16); }, kInfoFile, 0, 512, 1},
    };
    for (const auto& c : cases) {
        fake.clearEvents();
        EXPECT_EQ(c.call(), c.result) << c.what;
        const auto r = readsOf(c.file);
        ASSERT_EQ(r.size(), 1u) << c.what;
        EXPECT_EQ(r[0].offset, c.offset) << c.what;
        EXPECT_EQ(r[0].length, c.length) << c.what;
    }
    board->files[kCommandFile].failOpen = true;
    EXPECT_EQ(fetchLinkKey(buf, 16), 0) << "a key request that never left gives no key";
}

TEST_F(CartOpsTest, GbRamWriteChunksOf480InOneWrite) {
    selectGbMode();
    Bytes data(1000);
    std::iota(data.begin(), data.end(), 0);
    fake.clearEvents();
    EXPECT_EQ(cartOps().gbRamWrite(0xA000, data.data(), 1000), 1536);
    const auto w = commands();
    ASSERT_EQ(w.size(), 1u);
    const auto s = sectorsOf(w[0]);
    ASSERT_EQ(s.size(), 3u);
    const uint32_t addrs[] = {0xA000, 0xA1E0, 0xA3C0};
    const uint32_t lens[] = {480, 480, 40};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(getLe(&s[k][3], 2), addrs[k]);
        EXPECT_EQ(getLe(&s[k][5], 2), lens[k]);
        EXPECT_EQ(std::memcmp(&s[k][7], data.data() + 480 * k, lens[k]), 0);
        EXPECT_TRUE(sectorIsSealed(s[k].data()));
    }
}

TEST_F(CartOpsTest, GbRomWriteEnciphersEachChunkHeadAndKeepsTheSource) {
    selectGbMode();
    uint8_t key[16] = {1, 2, 3, 4, 5, 6, 7, 8};
    setLinkKey(key);
    Bytes data(0x4000);
    for (size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<uint8_t>(i * 13 + 5);
    }
    const Bytes original = data;
    fake.clearEvents();
    EXPECT_EQ(cartOps().gbRomWrite(0x4000, data.data(), 0x4000), 35 * 512);
    EXPECT_EQ(data, original) << "the caller's data is left unchanged";

    const auto w = commands();
    ASSERT_EQ(w.size(), 1u) << "16 KiB go out as one write";
    const auto s = sectorsOf(w[0]);
    ASSERT_EQ(s.size(), 35u);
    Blowfish cipher;
    cipher.setKey(key, 8);
    for (size_t k = 0; k < s.size(); ++k) {
        const size_t len = std::min<size_t>(480, data.size() - 480 * k);
        EXPECT_EQ(s[k][2], 0x0E);
        Bytes head(original.begin() + static_cast<long>(480 * k),
                   original.begin() + static_cast<long>(480 * k + 8));
        cipher.encryptBlocks(head.data(), 8);
        EXPECT_EQ(Bytes(s[k].begin() + 7, s[k].begin() + 15), head) << "chunk " << k;
        EXPECT_EQ(std::memcmp(&s[k][15], original.data() + 480 * k + 8, len - 8), 0);
    }

    setGbRomWriteWidth(2);
    fake.clearEvents();
    cartOps().gbRomWrite(0x4000, data.data(), 8);
    EXPECT_EQ(commands()[0].data[2], 0x0F);
    setGbRomWriteWidth(0);
    fake.clearEvents();
    cartOps().gbRomWrite(0x4000, data.data(), 3);
    EXPECT_EQ(commands()[0].data[2], 0x0E);
    setGbRomWriteWidth(1);
    selectGbMode();
    fake.clearEvents();
    cartOps().gbRomWrite(0x4000, data.data(), 8);
    EXPECT_EQ(commands()[0].data[2], 0x0E) << "a GB mode selection puts the 8-bit write back";
    EXPECT_EQ(data, original) << "a chunk shorter than a block changes nothing of the caller's";
}

TEST_F(CartOpsTest, GbaSaveReadsAndWritesByAccessKind) {
    selectGbaMode();
    Bytes buf(0x8000);
    // SRAM reads: 4096 bytes per exchange, result the requested length.
    fake.clearEvents();
    EXPECT_EQ(cartOps().gbaRamRead(0, buf.data(), 0x8000), 0x8000);
    auto w = commands();
    ASSERT_EQ(w.size(), 8u);
    for (uint32_t k = 0; k < 8; ++k) {
        EXPECT_EQ(w[k].data[2], 0x11);
        EXPECT_EQ(getLe(&w[k].data[4], 3), 0x1000 * k);
        EXPECT_EQ(getLe(&w[k].data[8], 2), 4096u);
    }
    EXPECT_EQ(readsOf(kInfoFile).size(), 8u);
    fake.clearEvents();
    EXPECT_EQ(cartOps().gbaRamRead(0, buf.data(), 0), 0);
    EXPECT_TRUE(fake.events.empty());

    // Table of save accesses: read command, write command, write chunking.
    struct Case {
        int32_t access;
        uint8_t readCode, writeCode;
        int addrWidth;
    } cases[] = {
        {kSaveSram, 0x11, 0x10, 2},
        {kSaveFlash64k, 0x08, 0x0A, 2},
        {kSaveFlash128k, 0x09, 0x0B, 3},
    };
    for (const Case& c : cases) {
        selectGbaSaveAccess(c.access);
        fake.clearEvents();
        cartOps().gbaRamRead(0x10000, buf.data(), 100);
        ASSERT_EQ(commands().size(), 1u);
        EXPECT_EQ(commands()[0].data[2], c.readCode);
        fake.clearEvents();
        EXPECT_EQ(cartOps().gbaRamWrite(0x1FF00, buf.data(), 600), 3 * 512);
        w = commands();
        ASSERT_EQ(w.size(), 1u);
        const auto s = sectorsOf(w[0]);
        ASSERT_EQ(s.size(), 3u);
        EXPECT_EQ(s[2][2], c.writeCode);
        EXPECT_EQ(getLe(&s[2][8], 2), 88u);
        const uint32_t mask = c.addrWidth == 2 ? 0xFFFF : 0xFFFFFF;
        EXPECT_EQ(getLe(&s[1][4], 4), (0x1FF00u + 256) & mask);
    }
    selectGbaSaveAccess(7);
    fake.clearEvents();
    cartOps().gbaRamRead(0, buf.data(), 16);
    EXPECT_EQ(commands()[0].data[2], 0x09) << "an unknown access number changes nothing";
    selectGbaMode();
    fake.clearEvents();
    cartOps().gbaRamRead(0, buf.data(), 16);
    EXPECT_EQ(commands()[0].data[2], 0x11) << "a mode selection restores SRAM access";
}

TEST_F(CartOpsTest, EepromTransfers) {
    selectGbaMode();
    Bytes save(8192);
    std::iota(save.begin(), save.end(), 0);

    selectGbaSaveAccess(kSaveEeprom512);
    fake.clearEvents();
    EXPECT_EQ(cartOps().gbaRamWrite(0, save.data(), 511), 0);
    EXPECT_TRUE(fake.events.empty()) << "less than 512 bytes sends nothing";
    EXPECT_EQ(cartOps().gbaRamWrite(0x40, save.data(), 8192), 512);
    auto w = commands();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].data[2], 0x0E);
    EXPECT_EQ(getLe(&w[0].data[4], 4), 0u);
    EXPECT_EQ(getLe(&w[1].data[4], 4), 256u);
    EXPECT_EQ(std::memcmp(&w[1].data[12], save.data() + 256, 256), 0);
    fake.clearEvents();
    cartOps().gbaRamRead(0x20, save.data(), 512);
    w = commands();
    ASSERT_EQ(w.size(), 1u) << "EEPROM reads are not chunked";
    EXPECT_EQ(w[0].data[2], 0x0C);
    EXPECT_EQ(getLe(&w[0].data[8], 2), 512u);
    EXPECT_EQ(readsOf(kInfoFile)[0].length, 512u) << "a whole sector, no more";

    selectGbaSaveAccess(kSaveEeprom8k);
    fake.clearEvents();
    EXPECT_EQ(cartOps().gbaRamWrite(0, save.data(), 8192), 8192);
    w = commands();
    ASSERT_EQ(w.size(), 32u);
    for (uint32_t k = 0; k < 32; ++k) {
        EXPECT_EQ(w[k].data[2], 0x0F);
        EXPECT_EQ(getLe(&w[k].data[4], 4), 0x100 * k);
        EXPECT_EQ(std::memcmp(&w[k].data[12], save.data() + 256 * k, 256), 0);
    }
    fake.clearEvents();
    EXPECT_EQ(cartOps().gbaRamWrite(0, save.data(), 100), 0);
    EXPECT_TRUE(fake.events.empty());
}

TEST_F(CartOpsTest, FlashSaveEraseIsOneCommand) {
    fake.clearEvents();
    EXPECT_EQ(eraseGbaFlashSave(), 512);
    const auto w = commands();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_TRUE(startsWith(w[0].data, {0x5A, 0x03, 0x07}));
}

// Every exchange of an operation can fail: the operation must then fail (or
// report the true count), never answer with the full length over bytes that
// were not moved. `failAt` counts the board exchanges of the operation: the
// command writes, or the answer reads, from 1.
TEST_F(CartOpsTest, AFailedExchangeFailsTheOperation) {
    enum class Fails { Command, Answer };
    struct Case {
        const char* what;
        int32_t access; // -1: GB mode
        Fails fails;
        int failAt;
        std::function<int32_t(uint8_t*)> call;
    };
    const auto gbaRead = [](int32_t n) {
        return [n](uint8_t* b) { return cartOps().gbaRamRead(0, b, n); };
    };
    const auto gbaWrite = [](int32_t n) {
        return [n](uint8_t* b) { return cartOps().gbaRamWrite(0, b, n); };
    };
    const Case cases[] = {
        {"GBA ROM read, command lost", kSaveSram, Fails::Command, 1,
         [](uint8_t* b) { return cartOps().gbaCpuRead(0x80000, b, 0x2000); }},
        {"SRAM read, third command lost", kSaveSram, Fails::Command, 3, gbaRead(0x8000)},
        {"SRAM read, fifth answer lost", kSaveSram, Fails::Answer, 5, gbaRead(0x8000)},
        {"FLASH 64K read, last answer lost", kSaveFlash64k, Fails::Answer, 16, gbaRead(0x10000)},
        {"FLASH 128K read, first command lost", kSaveFlash128k, Fails::Command, 1,
         gbaRead(0x20000)},
        {"SRAM read near 2^31 bytes", kSaveSram, Fails::Answer, 1, gbaRead(0x7FFFFFFF)},
        {"EEPROM 8K read, command lost", kSaveEeprom8k, Fails::Command, 1, gbaRead(0x2000)},
        {"EEPROM 512 write, first half lost", kSaveEeprom512, Fails::Command, 1, gbaWrite(512)},
        {"EEPROM 512 write, second half lost", kSaveEeprom512, Fails::Command, 2, gbaWrite(512)},
        {"EEPROM 8K write, a middle half lost", kSaveEeprom8k, Fails::Command, 17, gbaWrite(8192)},
        {"EEPROM 8K write, last half lost", kSaveEeprom8k, Fails::Command, 32, gbaWrite(8192)},
        {"SRAM write, the one write lost", kSaveSram, Fails::Command, 1, gbaWrite(0x8000)},
        {"GB mode selection, its first command lost", -1, Fails::Command, 1,
         [](uint8_t*) { return selectGbMode(); }},
        {"GBA mode selection, its first command lost", kSaveSram, Fails::Command, 1,
         [](uint8_t*) { return selectGbaMode(); }},
    };
    Bytes buf(0x20000);
    for (const Case& c : cases) {
        if (c.access < 0) {
            selectGbMode();
        } else {
            selectGbaMode();
            selectGbaSaveAccess(c.access);
        }
        int count = 0;
        FakePlatform::File& target =
            board->files[c.fails == Fails::Command ? kCommandFile : kInfoFile];
        if (c.fails == Fails::Command) {
            target.onWrite = [&](const uint8_t*, uint32_t n) -> int64_t {
                return ++count == c.failAt ? int64_t{-1} : int64_t{n};
            };
        } else {
            target.onRead = [&](uint32_t, uint8_t* dst, uint32_t n) -> int64_t {
                std::memset(dst, 0x5A, n);
                return ++count == c.failAt ? int64_t{-1} : int64_t{n};
            };
        }
        EXPECT_LE(c.call(buf.data()), 0) << c.what;
        EXPECT_EQ(count, c.failAt) << c.what << ": stops at the failed exchange";
        target.onWrite = nullptr;
        target.onRead = nullptr;
    }

    // A short answer reports the bytes that arrived, not the length asked for.
    selectGbaMode();
    int reads = 0;
    board->files[kInfoFile].onRead = [&](uint32_t, uint8_t*, uint32_t n) -> int64_t {
        return ++reads == 2 ? 100 : n;
    };
    EXPECT_EQ(cartOps().gbaRamRead(0, buf.data(), 0x8000), 4096 + 100);
    board->files[kInfoFile].onRead = nullptr;
}

TEST_F(CartOpsTest, OnlyWholeSectorsAreSent) {
    Bytes buf(700);
    fake.clearEvents();
    EXPECT_EQ(sendSectors(buf.data(), 700), -1);
    EXPECT_TRUE(commands().empty()) << "a broken sector never reaches the board";
    // A command write the system cut short counts as not sent.
    selectGbMode();
    board->files[kCommandFile].onWrite = [](const uint8_t*, uint32_t n) -> int64_t {
        return n / 2;
    };
    Bytes data(1000);
    EXPECT_EQ(cartOps().gbRamWrite(0xA000, data.data(), 1000), -1);
    board->files[kCommandFile].onWrite = nullptr;
}

TEST(LinkCipher, PublishedZeroVectorInLittleEndianWords) {
    uint8_t key[8] = {};
    setLinkKey(key);
    uint8_t block[8] = {};
    encipherBlocks(block, 8);
    // Blowfish(0, 0) under the zero key is 4EF99745 6198DD78.
    const uint8_t expected[8] = {0x45, 0x97, 0xF9, 0x4E, 0x78, 0xDD, 0x98, 0x61};
    EXPECT_EQ(std::memcmp(block, expected, 8), 0);
    decipherBlocks(block, 8);
    EXPECT_EQ(std::memcmp(block, key, 8), 0);
}

TEST(LinkCipher, RoundTripsUnderAnyKey) {
    const uint8_t key[8] = {0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};
    setLinkKey(key);
    uint8_t data[20];
    for (int i = 0; i < 20; ++i) {
        data[i] = static_cast<uint8_t>(i * 31);
    }
    uint8_t copy[20];
    std::memcpy(copy, data, 20);
    encipherBlocks(data, 20);
    EXPECT_NE(std::memcmp(data, copy, 16), 0);
    decipherBlocks(data, 20);
    EXPECT_EQ(std::memcmp(data, copy, 20), 0);
}

TEST(LinkCipher, PublishedVectorsAsWords) {
    struct Case {
        uint8_t keyByte;
        uint32_t inL, inR, outL, outR;
    } cases[] = {
        {0x00, 0x00000000, 0x00000000, 0x4EF99745, 0x6198DD78},
        {0xFF, 0xFFFFFFFF, 0xFFFFFFFF, 0x51866FD5, 0xB85ECB8A},
        {0x11, 0x11111111, 0x11111111, 0x2466DD87, 0x8B963C9D},
    };
    for (const Case& c : cases) {
        uint8_t key[8];
        std::memset(key, c.keyByte, 8);
        Blowfish bf;
        bf.setKey(key, 8);
        uint32_t l = c.inL, r = c.inR;
        bf.encrypt(l, r);
        EXPECT_EQ(l, c.outL);
        EXPECT_EQ(r, c.outR);
        bf.decrypt(l, r);
        EXPECT_EQ(l, c.inL);
        EXPECT_EQ(r, c.inR);
    }
}
