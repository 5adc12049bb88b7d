// SPDX-License-Identifier: GPL-3.0-or-later
// The file channel to the board: sector sealing, the drive scan and its
// probe, the bounce-buffered uncached read and the plain file operations.
#include "device/Commands.h"
#include "device/Link.h"
#include "tests/support/FakePlatform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace corvane;
using corvane::test::FakePlatform;
using corvane::test::ScopedPlatform;
using Op = FakePlatform::Op;

namespace {

// Builds a zero-filled sector with the given bytes at its start. The copy has no bounds check, so
// the list must not be longer than kSectorSize.
std::vector<uint8_t> sector(std::initializer_list<uint8_t> head) {
    std::vector<uint8_t> s(kSectorSize, 0);
    std::copy(head.begin(), head.end(), s.begin());
    return s;
}

} // namespace

TEST(Crc16, CheckValue) {
    const char* text = "123456789";
    // The length of 9 leaves out the string's terminating NUL. 0x31C3 is the published check value
    // of CRC-16/XMODEM for these nine digits, so a wrong polynomial, start value or bit order
    // shows up here.
    EXPECT_EQ(crc16Xmodem(reinterpret_cast<const uint8_t*>(text), 9), 0x31C3);
}

TEST(SealSector, KnownVectors) {
    struct Case {
        uint8_t group, code;
        uint8_t hi, lo;
    } cases[] = {
        {0x00, 0x00, 0x0A, 0xCA}, {0xF0, 0x02, 0x8A, 0x5F}, {0x02, 0x01, 0x69, 0x47},
        {0xF0, 0x03, 0x27, 0x5C}, {0x03, 0x01, 0x0E, 0x00}, {0xF0, 0x04, 0x54, 0x36},
    };
    for (const Case& c : cases) {
        // Starting byte 0 at 0x77 proves that the seal writes the 0x5A marker itself. For group
        // 0xF0 and code 0x02, the sealed sector must then end in 0x8A, 0x5F at offsets 510 and
        // 511.
        auto s = sector({0x77, c.group, c.code}); // byte 0 is overwritten by the seal
        sealSector(s.data());
        EXPECT_EQ(s[0], 0x5A);
        EXPECT_EQ(s[510], c.hi) << int(c.group) << "/" << int(c.code);
        EXPECT_EQ(s[511], c.lo) << int(c.group) << "/" << int(c.code);
        EXPECT_TRUE(sectorIsSealed(s.data()));
        // Flipping one bit in the zero-filled body, far from the marker and the check bytes, must
        // be enough to break the seal.
        s[100] ^= 1;
        EXPECT_FALSE(sectorIsSealed(s.data()));
    }
}

class LinkTest : public ::testing::Test {
protected:
    // The fake must be declared before the scope object, which takes a reference to it: members
    // are built in this order and destroyed in reverse, so the fake outlives its user.
    FakePlatform fake;
    ScopedPlatform scoped{fake};
};

TEST_F(LinkTest, NothingWorksBeforeTheFirstScan) {
    uint8_t buf[1024] = {};
    fake.addBoardDrive('F', "BOARD", "KRV_PCB02_FW303");
    // The drive is present but findBoard() has not run, so no call can reach it. Note the
    // different results: a send reports 0, a read reports -1.
    EXPECT_EQ(sendSectors(buf, 512), 0);
    EXPECT_EQ(readInfoFile(0x8000, buf, 16), -1);
    EXPECT_EQ(readDataFile(0, buf, 4096), -1);
}

TEST_F(LinkTest, SendSectorsSealsEverySectorAndWritesOnce) {
    fake.addBoardDrive('F', "BOARD", "X");
    ASSERT_EQ(findBoard(), 1);
    // Drops what the scan recorded, so the events examined below belong to the send alone.
    fake.clearEvents();

    std::vector<uint8_t> two(1024, 0);
    two[0] = 0x11;
    two[512] = 0x22;
    EXPECT_EQ(sendSectors(two.data(), 1024), 1024);
    const auto writes = fake.writesTo(kCommandFile);
    // Both sectors must leave in one write of 1024 bytes, not in two of 512.
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].length, 1024u);
    EXPECT_EQ(writes[0].path, "F:\\CMD.CMD");
    EXPECT_EQ(writes[0].mode, OpenMode::WriteCreate);
    EXPECT_TRUE(sectorIsSealed(two.data()));
    EXPECT_TRUE(sectorIsSealed(two.data() + 512));
    // Sealing happens in the caller's own buffer, so after the call that buffer equals what was
    // written.
    EXPECT_EQ(std::memcmp(writes[0].data.data(), two.data(), 1024), 0);

    std::vector<uint8_t> one(512, 0);
    EXPECT_EQ(sendSectors(one.data(), 512), 512);
}

TEST_F(LinkTest, SendSectorsReportsCreateAndWriteFailures) {
    auto& board = fake.addBoardDrive('F', "BOARD", "X");
    ASSERT_EQ(findBoard(), 1);
    std::vector<uint8_t> s(512, 0);
    // A file that opens but cannot be written gives -1. With failOpen also set, the open fails
    // first and the result is 0, so callers must treat both values as failure.
    board.files[kCommandFile].failWrite = true;
    EXPECT_EQ(sendSectors(s.data(), 512), -1);
    board.files[kCommandFile].failOpen = true;
    EXPECT_EQ(sendSectors(s.data(), 512), 0);
    EXPECT_EQ(s[0], 0x5A) << "the buffer is sealed even when the send fails";
}

TEST_F(LinkTest, ScanProbesRemovableDrivesInLetterOrder) {
    fake.addDrive('A', false, "FIXED");
    fake.addDrive('E', true, "STICK"); // removable, no information file
    fake.addBoardDrive('F', "DUMPER", "KRV_PCB02_FW303");
    fake.addBoardDrive('G', "OTHER", "LATER");

    EXPECT_EQ(findBoard(), 1);
    EXPECT_EQ(linkState().driveLetter, "F");
    EXPECT_STREQ(linkState().volumeLabel, "DUMPER");
    EXPECT_EQ(linkState().infoBlock.firmwareName(), "KRV_PCB02_FW303");
    // The fixed drive A is never opened; E's information file is tried and missing.
    for (const auto& e : fake.events) {
        // rfind with position 0 can match only at the start of the path, which makes this a prefix
        // test.
        EXPECT_NE(e.path.rfind("A:", 0), 0u) << e.path;
    }
    const auto failed = fake.eventsOf(Op::OpenFailed);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].path, "E:\\V-DRIVER.DMP");
}

TEST_F(LinkTest, ScanWithoutBoardLeavesTheLastLetterTried) {
    fake.addDrive('C', false);
    fake.addDrive('D', false);
    // No board is found, yet the letter moves on to D. A non-empty driveLetter therefore does not
    // mean that a board is present; the return value does.
    EXPECT_EQ(findBoard(), 0);
    EXPECT_EQ(linkState().driveLetter, "D");

    fake.removeDrive('C');
    fake.removeDrive('D');
    EXPECT_EQ(findBoard(), 0);
    EXPECT_EQ(linkState().driveLetter, "D") << "an empty drive list leaves the letter alone";
}

TEST_F(LinkTest, FirmwareNameStopsAtNulOrSixteenBytes) {
    fake.addBoardDrive('F', "B", "0123456789ABCDEFGHIJ");
    ASSERT_EQ(findBoard(), 1);
    // The 20-character name fills the field with no NUL inside it, so reading must stop after 16
    // characters, at F.
    EXPECT_EQ(linkState().infoBlock.firmwareName(), "0123456789ABCDEF");
}

TEST_F(LinkTest, ShortReadsReadWholeSectors) {
    auto& board = fake.addBoardDrive('F', "B", "FW");
    for (size_t i = 0; i < board.files[kDataFile].data.size(); ++i) {
        board.files[kDataFile].data[i] = static_cast<uint8_t>(i * 7);
    }
    ASSERT_EQ(findBoard(), 1);

    // Length asked, length read from the file: short reads take the sectors
    // they need, longer ones go straight into the destination.
    const std::pair<int32_t, uint32_t> cases[] = {
        {1, 512},    {16, 512},    {100, 512},   {512, 512},   {513, 1024},
        {600, 1024}, {1023, 1024}, {1024, 1024}, {1500, 1500}, {4096, 4096},
    };
    for (const auto& [length, read] : cases) {
        SCOPED_TRACE(length);
        fake.clearEvents();
        std::vector<uint8_t> dst(static_cast<size_t>(length));
        // The result is the length asked for, even when more was read: a request for 513 bytes
        // reads 1024 but returns 513.
        EXPECT_EQ(readDataFile(0x8000, dst.data(), length), length);
        const auto reads = fake.eventsOf(Op::Read);
        ASSERT_EQ(reads.size(), 1u);
        EXPECT_EQ(reads[0].offset, 0x8000u);
        EXPECT_EQ(reads[0].length, read);
        EXPECT_EQ(fake.eventsOf(Op::Open)[0].mode, OpenMode::ReadUncached);
        EXPECT_EQ(dst[0], static_cast<uint8_t>(0x8000 * 7));
        // The last byte shows that the copy reaches the end of the request. For length 16 it comes
        // from offset 0x800F, and 15 * 7 gives 105, as 0x8000 * 7 adds nothing to the low byte.
        EXPECT_EQ(dst.back(), static_cast<uint8_t>((0x8000 + length - 1) * 7));
    }

    fake.clearEvents();
    EXPECT_EQ(readDataFile(0, nullptr, 16), 0);
    EXPECT_TRUE(fake.eventsOf(Op::Open).empty()) << "no destination: the file is not even opened";
}

TEST_F(LinkTest, BounceReadNearTheEndReportsOnlyWhatTheFileHeld) {
    auto& board = fake.addBoardDrive('F', "B", "FW");
    ASSERT_EQ(findBoard(), 1);
    // The file is cut after the scan, which needs the information block. It now ends 8 bytes past
    // 0x8000, so a request for 16 can yield only 8.
    board.files[kInfoFile].data.assign(0x8008, 0xAB);
    uint8_t dst[16];
    std::memset(dst, 0x55, sizeof dst);
    EXPECT_EQ(readInfoFile(0x8000, dst, 16), 8);
    EXPECT_EQ(dst[7], 0xAB);
    EXPECT_EQ(dst[8], 0x55) << "bytes past the end are not reported as data";
    // A failing read gives -1, which keeps it distinct from the short count above.
    board.files[kInfoFile].failRead = true;
    EXPECT_EQ(readInfoFile(0x8000, dst, 16), -1);
}

TEST_F(LinkTest, WholeFileWriteReplacesOnlyWhenComplete) {
    const auto dir = std::filesystem::temp_directory_path() / "corvane-link-test";
    // Clears leftovers of an earlier run, which would upset the count of directory entries below.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "save.sav").string();
    { std::ofstream(path) << "precious"; }

    const std::vector<uint8_t> data(32768, 0x42);
    EXPECT_EQ(writeWholeFile(path, data.data(), 32768), 32768);
    EXPECT_EQ(fileSize(path), 32768);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1)
        << "no temporary file is left behind";

    FileHandle h = openForRead(path);
    ASSERT_NE(h, nullptr);
    std::vector<uint8_t> back(40000);
    // Asking for more than the file holds is not an error: the call returns the 32768 bytes
    // available.
    EXPECT_EQ(readHandle(h, back.data(), 40000), 32768);
    closeHandle(h);

    // A missing parent directory means nothing can be created, and the result is 0, unlike the -1
    // for a write that breaks off.
    EXPECT_EQ(writeWholeFile((dir / "missing" / "x.sav").string(), data.data(), 16), 0);
    EXPECT_EQ(openForRead((dir / "nope").string()), nullptr);
    EXPECT_EQ(fileSize((dir / "nope").string()), -1);
    std::filesystem::remove_all(dir);
}

TEST_F(LinkTest, FailedWholeFileWriteKeepsTheOldFile) {
    auto& drive = fake.addDrive('H', false);
    drive.files["save.sav"].data = {1, 2, 3};
    // The hook reports 32 of the 64 bytes as written, which makes the write partial without an
    // outright error.
    drive.files["save.sav"].onWrite = [](const uint8_t*, uint32_t n) -> int64_t { return n / 2; };
    const std::vector<uint8_t> data(64, 9);
    EXPECT_EQ(writeWholeFile("H:\\save.sav", data.data(), 64), -1) << "a partial write fails";
    // The old three bytes must survive, since new contents may replace the file only once they are
    // completely written.
    EXPECT_EQ(drive.files["save.sav"].data, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(drive.files.size(), 1u) << "nothing else is left behind";
}
