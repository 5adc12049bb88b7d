// SPDX-License-Identifier: GPL-3.0-or-later
// The board behind the platform fake, driven by the program's own link code
// (device/Link, device/CartOps): what a worker run will see.
#include "VboardTestUtil.h"

#include "device/CartOps.h"
#include "device/Link.h"
#include "tools/vboard/InProcBoard.h"

namespace corvane::vboard {
namespace {

using test::FakePlatform;
using test::ScopedPlatform;

class InProc : public ::testing::Test {
protected:
    void plug(std::unique_ptr<Cartridge> cart, BoardConfig config = {}) {
        board = std::make_unique<BoardModel>(std::move(cart), config);
        fake.addDrive('C', false, "SYSTEM");
        attachBoard(fake, 'F', *board, "DUMPER");
        ASSERT_EQ(findBoard(), 1);
    }
    FakePlatform fake;
    ScopedPlatform scoped{fake};
    std::unique_ptr<BoardModel> board;
};

TEST_F(InProc, ScanFindsTheBoardAndItsFirmware) {
    BoardConfig config;
    config.firmwareName = "KRV_PCB02_FW303";
    plug(makeEmptySlot(), config);
    EXPECT_EQ(linkState().driveLetter, "F");
    EXPECT_STREQ(linkState().volumeLabel, "DUMPER");
    EXPECT_EQ(linkState().infoBlock.firmwareName(), "KRV_PCB02_FW303");
}

TEST_F(InProc, GbDumpThroughCartOpsMatchesTheImage) {
    mkcart::GbSpec spec;
    spec.mapper = Mapper::Mbc1;
    spec.romSize = 0x80000;
    plug(testutil::gbCart(spec));
    const std::vector<uint8_t> rom = board->cartridge().romImage();
    ASSERT_GT(selectGbMode(), 0);
    CartOps& ops = cartOps();
    std::vector<uint8_t> out(rom.size());
    ASSERT_EQ(ops.gbCpuRead(0, out.data(), 0x4000), 0x4000);
    for (int32_t bank = 1; bank < 32; ++bank) {
        const int32_t addr[] = {0x2000};
        const int32_t val[] = {bank};
        ASSERT_GT(ops.gbCpuWrite(addr, val, 1), 0);
        ASSERT_EQ(ops.gbCpuRead(0x4000, out.data() + bank * 0x4000, 0x4000), 0x4000);
    }
    EXPECT_EQ(out, rom);
    // A short read as the Info command's erase poll does it.
    uint8_t one = 0;
    EXPECT_EQ(ops.gbCpuRead(0x0147, &one, 1), 1);
    EXPECT_EQ(one, rom[0x147]);
}

// The key round trip: the program fetches the board's key, keys its cipher
// and enciphers ROM data; the board deciphers it and programs the chip.
TEST_F(InProc, LinkKeyRoundTripProgramsTheFlashChip) {
    for (int width : {8, 16}) {
        CartConfig flash;
        flash.flashWidth = width;
        flash.flashErased = true;
        flash.flashSize = 0x20000;
        std::string error;
        BoardConfig config; // random key
        board.reset();
        fake.removeDrive('F');
        plug(makeCartridge({}, flash, &error), config);
        ASSERT_GT(selectGbMode(), 0);
        uint8_t key[16] = {};
        ASSERT_EQ(fetchLinkKey(key, 16), 1);
        const std::array<uint8_t, 16> boardKey = board->key();
        EXPECT_TRUE(std::equal(boardKey.begin(), boardKey.end(), key));
        setLinkKey(key);
        setGbRomWriteWidth(width == 16 ? 1 : 0);
        const std::vector<uint8_t> image =
            mkcart::randomBytes(1000, static_cast<uint64_t>(42 + width));
        ASSERT_GT(cartOps().gbRomWrite(0x0100, image.data(), 1000), 0);
        std::vector<uint8_t> back(1000);
        ASSERT_EQ(cartOps().gbCpuRead(0x0100, back.data(), 1000), 1000);
        EXPECT_EQ(back, image) << "width " << width;
        // The other width's command leaves the chip unprogrammed.
        setGbRomWriteWidth(width == 16 ? 0 : 1);
        ASSERT_GT(cartOps().gbRomWrite(0x1000, image.data(), 16), 0);
        ASSERT_EQ(cartOps().gbCpuRead(0x1000, back.data(), 16), 16);
        EXPECT_EQ(std::vector<uint8_t>(back.begin(), back.begin() + 16),
                  std::vector<uint8_t>(16, 0xFF));
    }
}

TEST_F(InProc, FlashProbeAsTheTransferCommandsDoIt) {
    CartConfig flash;
    flash.flashWidth = 16;
    flash.flashErased = true;
    flash.flashSize = 0x400000;
    std::string error;
    plug(makeCartridge({}, flash, &error));
    ASSERT_GT(selectGbMode(), 0);
    const int32_t a1[] = {0xAA};
    const int32_t v1[] = {0x98};
    ASSERT_GT(cartOps().gbCpuWrite(a1, v1, 1), 0);
    uint8_t cfi[0x80];
    ASSERT_EQ(cartOps().gbCpuRead(0, cfi, 0x80), 0x80);
    EXPECT_EQ(cfi[0x20], 'Q');
    EXPECT_EQ(cfi[0x22], 'R');
    EXPECT_EQ(cfi[0x24], 'Y');
    EXPECT_EQ(cfi[0x4E], 22);
    const int32_t a2[] = {0};
    const int32_t v2[] = {0xF0};
    ASSERT_GT(cartOps().gbCpuWrite(a2, v2, 1), 0);
    ASSERT_EQ(cartOps().gbCpuRead(0, cfi, 0x80), 0x80);
    EXPECT_EQ(cfi[0x20], 0xFF);
}

struct SaveCase {
    GbaSave kind;
    int32_t access;
};

class InProcGbaSave : public InProc, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(InProcGbaSave, WriteThenDumpReturnsTheBytes) {
    const SaveCase c = GetParam();
    CartConfig config;
    config.eraseMs = 0;
    plug(testutil::gbaCart(0x40000, c.kind, config));
    ASSERT_GT(selectGbaMode(), 0);
    selectGbaSaveAccess(c.access);
    const auto size = static_cast<int32_t>(gbaSaveSize(c.kind));
    const std::vector<uint8_t> save = mkcart::makeGbaSave(c.kind, 5);
    if (c.kind == GbaSave::Flash64k || c.kind == GbaSave::Flash128k) {
        ASSERT_GT(eraseGbaFlashSave(), 0);
        uint8_t status[10];
        ASSERT_EQ(gbaSramRead(0, status, 10), 10);
        EXPECT_EQ(status[0], 0xFF);
    }
    ASSERT_GT(cartOps().gbaRamWrite(0, save.data(), size), 0);
    std::vector<uint8_t> back(static_cast<size_t>(size));
    ASSERT_EQ(cartOps().gbaRamRead(0, back.data(), size), size);
    EXPECT_EQ(back, save);
    EXPECT_EQ(board->cartridge().saveImage(), save);
}

INSTANTIATE_TEST_SUITE_P(Kinds, InProcGbaSave,
                         ::testing::Values(SaveCase{GbaSave::Sram, kSaveSram},
                                           SaveCase{GbaSave::Flash64k, kSaveFlash64k},
                                           SaveCase{GbaSave::Flash128k, kSaveFlash128k},
                                           SaveCase{GbaSave::Eeprom512, kSaveEeprom512},
                                           SaveCase{GbaSave::Eeprom8k, kSaveEeprom8k}),
                         [](const auto& p) { return std::string(gbaSaveName(p.param.kind)); });

TEST_F(InProc, GbaRomDumpInHalfwordUnits) {
    plug(testutil::gbaCart(0x200000, GbaSave::None));
    const std::vector<uint8_t> rom = board->cartridge().romImage();
    ASSERT_GT(selectGbaMode(), 0);
    std::vector<uint8_t> out(rom.size());
    for (uint32_t at = 0; at < rom.size(); at += 0x100000) {
        ASSERT_EQ(cartOps().gbaCpuRead(at / 2, out.data() + at, 0x100000), 0x100000);
    }
    EXPECT_EQ(out, rom);
}

TEST_F(InProc, VanishedBoardFailsEveryAccessAndTheScan) {
    BoardConfig config;
    config.faults.vanishAfterReadBytes = 0x3000;
    mkcart::GbSpec spec;
    plug(testutil::gbCart(spec), config);
    ASSERT_GT(selectGbMode(), 0);
    std::vector<uint8_t> out(0x2000);
    EXPECT_EQ(cartOps().gbCpuRead(0, out.data(), 0x2000), 0x2000);
    EXPECT_EQ(cartOps().gbCpuRead(0x2000, out.data(), 0x2000), -1);
    EXPECT_EQ(cartOps().gbCpuRead(0, out.data(), 16), -1);
    EXPECT_LE(selectGbMode(), 0);
    EXPECT_EQ(findBoard(), 0);
    detachBoard(fake, 'F');
    EXPECT_EQ(findBoard(), 0);
}

TEST_F(InProc, TransientErrorsReachTheLinkAsFailedCalls) {
    BoardConfig config;
    config.faults.readErrorRate = 0.4;
    config.faults.writeErrorRate = 0.4;
    config.faults.seed = 5;
    mkcart::GbSpec spec;
    spec.romSize = 0x40000;
    board = std::make_unique<BoardModel>(testutil::gbCart(spec), config);
    attachBoard(fake, 'F', *board);
    int found = 0;
    for (int i = 0; i < 10 && found == 0; ++i) {
        found = findBoard(); // the probe's read may fail; a new scan may not
    }
    ASSERT_EQ(found, 1);
    int selected = 0;
    for (int i = 0; i < 10 && selected <= 0; ++i) {
        selected = selectGbMode();
    }
    ASSERT_GT(selected, 0);
    const std::vector<uint8_t> rom = board->cartridge().romImage();
    int failedReads = 0;
    int failedWrites = 0;
    for (int i = 0; i < 40; ++i) {
        const int32_t addresses[] = {0x2000};
        const int32_t values[] = {2};
        failedWrites += cartOps().gbCpuWrite(addresses, values, 1) > 0 ? 0 : 1;
        std::vector<uint8_t> out(0x100, 0xEE);
        const int32_t got = cartOps().gbCpuRead(0, out.data(), 0x100);
        if (got < 0) {
            ++failedReads;
        } else {
            EXPECT_EQ(got, 0x100);
            EXPECT_TRUE(std::equal(out.begin(), out.end(), rom.begin()));
        }
    }
    EXPECT_EQ(board->stats().writeErrors, static_cast<uint64_t>(failedWrites));
    EXPECT_GT(failedReads, 5);
    EXPECT_GT(failedWrites, 5);
    EXPECT_TRUE(board->present());
}

} // namespace
} // namespace corvane::vboard
