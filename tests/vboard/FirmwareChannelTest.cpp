// SPDX-License-Identifier: GPL-3.0-or-later
// The firmware-update channel: image format and check, and the board's
// begin/data/commit/status exchange through the program's own link.
#include "VboardTestUtil.h"

#include "device/Checksums.h"
#include "device/FirmwareUpdate.h"
#include "device/Link.h"
#include "tools/vboard/InProcBoard.h"

namespace corvane::vboard {
namespace {

namespace fw = fwupdate;
using testutil::ManualClock;

TEST(FirmwareImage, LayoutAndCrc) {
    EXPECT_EQ(corvane::crc32(reinterpret_cast<const uint8_t*>("123456789"), 9), 0xCBF43926U);
    const std::vector<uint8_t> payload{1, 2, 3};
    const std::vector<uint8_t> image = fw::buildImage("FW_NEW", payload.data(), payload.size());
    ASSERT_EQ(image.size(), 35U);
    EXPECT_EQ(std::string(image.begin(), image.begin() + 4), "CVFW");
    EXPECT_EQ(image[4], 1);
    EXPECT_EQ(image[5], 0);
    EXPECT_EQ(std::string(image.begin() + 8, image.begin() + 14), "FW_NEW");
    EXPECT_EQ(image[14], 0);
    EXPECT_EQ(getLe(image.data() + 24, 4), 3U);
    EXPECT_EQ(getLe(image.data() + 31, 4), corvane::crc32(image.data(), 31));
    fw::ImageInfo info;
    EXPECT_EQ(fw::checkImage(image.data(), image.size(), &info), fw::FwError::None);
    EXPECT_EQ(info.name, "FW_NEW");
    EXPECT_EQ(info.payloadLength, 3U);
    EXPECT_TRUE(fw::buildImage("", payload.data(), 3).empty());
    EXPECT_TRUE(fw::buildImage("SEVENTEEN_CHARS_X", payload.data(), 3).empty());
    EXPECT_TRUE(fw::buildImage("TAB\tNAME", payload.data(), 3).empty());
}

TEST(FirmwareImage, EveryCorruptionIsNamed) {
    const std::vector<uint8_t> payload(100, 0x42);
    const std::vector<uint8_t> good = fw::buildImage("GOOD", payload.data(), payload.size());
    struct Case {
        size_t at;
        uint8_t flip; // XOR mask applied to the byte
        fw::FwError want;
    };
    const Case cases[] = {
        {0, 0x01, fw::FwError::BadMagic},      {4, 0x03, fw::FwError::BadMagic}, // version 2
        {8, 'G', fw::FwError::BadName},                                          // empty name
        {13, 'Z', fw::FwError::BadName}, // garbage after the NUL
        {9, 'O' ^ 0x07, fw::FwError::BadName}, {24, 0x01, fw::FwError::LengthMismatch},
        {60, 0x01, fw::FwError::BadCrc},       {good.size() - 1, 0xFF, fw::FwError::BadCrc},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        bad[c.at] ^= c.flip;
        EXPECT_EQ(fw::checkImage(bad.data(), bad.size()), c.want) << "byte " << c.at;
    }
    EXPECT_EQ(fw::checkImage(good.data(), 20), fw::FwError::BadMagic);
    EXPECT_EQ(fw::checkImage(good.data(), good.size() - 1), fw::FwError::LengthMismatch);
}

class FirmwareChannel : public ::testing::Test {
protected:
    void SetUp() override {
        BoardConfig config;
        config.firmwareCommitMs = 2000;
        config.clock = clock.fn();
        board = std::make_unique<BoardModel>(makeEmptySlot(), config);
        attachBoard(fake, 'G', *board);
        ASSERT_EQ(findBoard(), 1);
    }
    int32_t send(std::vector<uint8_t> sectors) {
        return sendSectors(sectors.data(), static_cast<int32_t>(sectors.size()));
    }
    fw::FwStatus status() {
        EXPECT_GT(send(fw::statusSector()), 0);
        uint8_t block[fw::kStatusSize];
        EXPECT_EQ(readInfoFile(0, block, sizeof block), fw::kStatusSize);
        fw::FwStatus s;
        EXPECT_TRUE(fw::parseStatus(block, sizeof block, &s));
        return s;
    }
    std::string identity() {
        EXPECT_EQ(findBoard(), 1);
        return linkState().infoBlock.firmwareName();
    }

    ManualClock clock;
    test::FakePlatform fake;
    test::ScopedPlatform scoped{fake};
    std::unique_ptr<BoardModel> board;
};

TEST_F(FirmwareChannel, GoodImageIsInstalledAfterTheBusyTime) {
    EXPECT_EQ(status().state, fw::FwState::Idle);
    const std::vector<uint8_t> payload = mkcart::randomBytes(21548, 3);
    const std::vector<uint8_t> image =
        fw::buildImage("KRV_PCB02_FW304", payload.data(), payload.size());
    ASSERT_GT(send(fw::beginSector(static_cast<uint32_t>(image.size()))), 0);
    const std::vector<uint8_t> sectors = fw::dataSectors(image);
    EXPECT_EQ(sectors.size(), 45U * 512U);
    // In two writes, as an updater showing progress would send them.
    const size_t half = 20 * 512;
    ASSERT_GT(send({sectors.begin(), sectors.begin() + half}), 0);
    fw::FwStatus s = status();
    EXPECT_EQ(s.state, fw::FwState::Receiving);
    EXPECT_EQ(s.received, 20U * 480U);
    EXPECT_EQ(s.expected, image.size());
    ASSERT_GT(send({sectors.begin() + half, sectors.end()}), 0);
    ASSERT_GT(send(fw::commitSector()), 0);
    s = status();
    EXPECT_EQ(s.state, fw::FwState::Busy);
    EXPECT_EQ(s.firmwareName, "KRV_PCB02_FW303");
    EXPECT_EQ(identity(), "KRV_PCB02_FW303");
    clock.now += 2000;
    s = status();
    EXPECT_EQ(s.state, fw::FwState::Done);
    EXPECT_EQ(s.error, fw::FwError::None);
    EXPECT_EQ(s.firmwareName, "KRV_PCB02_FW304");
    EXPECT_EQ(identity(), "KRV_PCB02_FW304");
}

TEST_F(FirmwareChannel, BadImagesKeepTheOldFirmware) {
    const std::vector<uint8_t> payload(1000, 0x5A);
    std::vector<uint8_t> image = fw::buildImage("EVIL", payload.data(), payload.size());
    image[500] ^= 0x01;
    ASSERT_GT(send(fw::beginSector(static_cast<uint32_t>(image.size()))), 0);
    ASSERT_GT(send(fw::dataSectors(image)), 0);
    ASSERT_GT(send(fw::commitSector()), 0);
    fw::FwStatus s = status();
    EXPECT_EQ(s.state, fw::FwState::Failed);
    EXPECT_EQ(s.error, fw::FwError::BadCrc);
    clock.now += 5000;
    EXPECT_EQ(identity(), "KRV_PCB02_FW303");

    // Commit before every byte arrived.
    image = fw::buildImage("SHORT", payload.data(), payload.size());
    ASSERT_GT(send(fw::beginSector(static_cast<uint32_t>(image.size()))), 0);
    const std::vector<uint8_t> sectors = fw::dataSectors(image);
    ASSERT_GT(send({sectors.begin(), sectors.begin() + 512}), 0);
    ASSERT_GT(send(fw::commitSector()), 0);
    EXPECT_EQ(status().error, fw::FwError::Incomplete);

    // Data leaving a gap, and data without a begin.
    ASSERT_GT(send(fw::beginSector(static_cast<uint32_t>(image.size()))), 0);
    ASSERT_GT(send({sectors.begin() + 512, sectors.begin() + 1024}), 0);
    EXPECT_EQ(status().error, fw::FwError::OutOfRange);
    ASSERT_GT(send(fw::beginSector(10)), 0);
    EXPECT_EQ(status().error, fw::FwError::BadLength);
    ASSERT_GT(send(fw::commitSector()), 0);
    EXPECT_EQ(status().state, fw::FwState::Failed);
    EXPECT_EQ(identity(), "KRV_PCB02_FW303");
}

TEST_F(FirmwareChannel, ResentChunksAreAccepted) {
    const std::vector<uint8_t> payload(2000, 0x11);
    const std::vector<uint8_t> image = fw::buildImage("AGAIN", payload.data(), payload.size());
    const std::vector<uint8_t> sectors = fw::dataSectors(image);
    ASSERT_GT(send(fw::beginSector(static_cast<uint32_t>(image.size()))), 0);
    ASSERT_GT(send({sectors.begin(), sectors.begin() + 1024}), 0);
    ASSERT_GT(send({sectors.begin() + 512, sectors.end()}), 0); // the second chunk again
    ASSERT_GT(send(fw::commitSector()), 0);
    clock.now += 2000;
    EXPECT_EQ(status().state, fw::FwState::Done);
    EXPECT_EQ(identity(), "AGAIN");
}

} // namespace
} // namespace corvane::vboard
