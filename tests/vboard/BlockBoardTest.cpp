// SPDX-License-Identifier: GPL-3.0-or-later
// The board that sees only sectors: its FAT16 volume (checked by dosfstools'
// own fsck), what each firmware mode takes for a command and what it leaves
// alone, and the answer files read through their clusters.
#include "VboardTestUtil.h"

#include "tools/vboard/BlockBoard.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace corvane::vboard {
namespace {

constexpr uint32_t kSector = FatVolume::kSectorSize;

std::unique_ptr<Cartridge> mbc5() {
    mkcart::GbSpec spec;
    spec.mapper = Mapper::Mbc5;
    spec.romSize = 0x40000;
    spec.ramSize = 0x8000;
    return testutil::gbCart(spec);
}

std::vector<uint8_t> selectGb() {
    return testutil::Sector(group::Board, cmd::BoardSelectGb).sealed();
}

uint32_t sectorOf(BoardFile file, uint32_t fileSector = 0) {
    return FatVolume::firstSectorOf(FatVolume::firstCluster(file)) + fileSector;
}

TEST(FatVolume, TheBoardsVolumePassesFsckAndHoldsItsFilesWhereItSays) {
    const FatVolume volume("Dump_Board");
    EXPECT_EQ(volume.label(), "DUMP_BOARD");
    char path[] = "/tmp/corvane-fat-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    const std::vector<uint8_t>& image = volume.image();
    ASSERT_EQ(::write(fd, image.data(), image.size()), static_cast<ssize_t>(image.size()));
    ::close(fd);
    const std::string fsck = "/sbin/fsck.fat";
    if (::access(fsck.c_str(), X_OK) == 0) {
        // -n: check only. It would report a wrong FAT, a chain that does not
        // match a file's size, or a directory entry out of place.
        EXPECT_EQ(std::system((fsck + " -n " + path + " >/dev/null").c_str()), 0);
    }
    ::unlink(path);

    // The label where blkid looks (boot sector and root directory).
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data()) + 43, 11), "DUMP_BOARD ");
    const size_t root = size_t{FatVolume::kFirstRootSector} * kSector;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data()) + root, 11), "DUMP_BOARD ");
    // Each file's clusters, first sector to last, classify as that file.
    for (BoardFile f : {BoardFile::Command, BoardFile::Info, BoardFile::Data}) {
        const uint32_t sectors = static_cast<uint32_t>(BoardModel::fileSize(f) / kSector);
        const FatRegion first = FatVolume::regionOf(sectorOf(f));
        EXPECT_EQ(first.kind, FatRegion::File);
        EXPECT_EQ(first.file, f);
        EXPECT_EQ(first.fileOffset, 0U);
        EXPECT_EQ(first.sectorsLeft, sectors);
        const FatRegion last = FatVolume::regionOf(sectorOf(f, sectors - 1));
        EXPECT_EQ(last.file, f);
        EXPECT_EQ(last.fileOffset, uint64_t{sectors - 1} * kSector);
    }
    EXPECT_EQ(FatVolume::regionOf(sectorOf(BoardFile::Data, 2048)).kind, FatRegion::Free);
}

// Where a sealed command sector lands, and whether each firmware takes it.
TEST(BlockBoard, EachFirmwareTakesCommandsOnlyWhereItLooks) {
    struct Case {
        const char* where;
        uint32_t sector;
        bool fixed;    // a fixed-cluster firmware executes it
        bool anywhere; // a seal-anywhere firmware executes it
    };
    const uint32_t freeSector = sectorOf(BoardFile::Data, 4096);
    const Case cases[] = {
        {"CMD.CMD's first sector", sectorOf(BoardFile::Command), true, true},
        {"CMD.CMD's last sector", sectorOf(BoardFile::Command, 127), true, true},
        // Where a truncated CMD.CMD's data goes: a cluster the board did not
        // give the command file.
        {"a free cluster", freeSector, false, true},
        {"DUMP.ROM's clusters", sectorOf(BoardFile::Data), false, true},
        // The kernel's bookkeeping: never a command, whatever it holds.
        {"the boot sector", 0, false, false},
        {"FAT 1", FatVolume::kReservedSectors, false, false},
        {"FAT 2", FatVolume::kReservedSectors + FatVolume::kFatSectors + 3, false, false},
        {"the root directory", FatVolume::kFirstRootSector + 1, false, false},
    };
    const std::vector<uint8_t> command = selectGb();
    for (const Case& c : cases) {
        for (FirmwareMode mode : {FirmwareMode::Fixed, FirmwareMode::Anywhere}) {
            SCOPED_TRACE(std::string(c.where) +
                         (mode == FirmwareMode::Fixed ? " (fixed)" : " (anywhere)"));
            BoardModel model(mbc5());
            BlockBoard board(model, mode, "B");
            ASSERT_TRUE(board.write(uint64_t{c.sector} * kSector, command.data(), kSector));
            const bool expected = mode == FirmwareMode::Fixed ? c.fixed : c.anywhere;
            EXPECT_EQ(model.stats().commandsExecuted, expected ? 1U : 0U);
            // Whatever the board made of it, the host reads back what it wrote
            // outside the answer files.
            if (FatVolume::regionOf(c.sector).file != BoardFile::Data ||
                FatVolume::regionOf(c.sector).kind != FatRegion::File) {
                std::vector<uint8_t> back(kSector);
                ASSERT_TRUE(board.read(uint64_t{c.sector} * kSector, back.data(), kSector));
                EXPECT_EQ(back, command);
            }
        }
    }
}

TEST(BlockBoard, OneWriteOfSeveralSectorsRunsEveryCommandInOrder) {
    // A RAM enable and two RAM writes in one transfer at CMD.CMD's start, as
    // the link writes them; an unsealed sector among them in a free cluster
    // (anywhere) is plain data.
    std::vector<uint8_t> batch = testutil::Sector(group::Gb, cmd::GbCpuWrite)
                                     .le(kGbAddress, 2, 0x0000)
                                     .le(kGbValue, 1, 0x0A)
                                     .sealed();
    for (uint8_t v : {uint8_t{0x11}, uint8_t{0x22}}) {
        const auto s = testutil::Sector(group::Gb, cmd::GbRamWrite)
                           .le(kGbAddress, 2, 0xA000U + v)
                           .le(kGbCount, 2, 1)
                           .data(kGbData, {v})
                           .sealed();
        batch.insert(batch.end(), s.begin(), s.end());
    }
    for (FirmwareMode mode : {FirmwareMode::Fixed, FirmwareMode::Anywhere}) {
        BoardModel model(mbc5());
        BlockBoard board(model, mode, "B");
        ASSERT_TRUE(board.write(uint64_t{sectorOf(BoardFile::Command)} * kSector, batch.data(),
                                static_cast<uint32_t>(batch.size())));
        EXPECT_EQ(model.stats().commandsExecuted, 3U);
        EXPECT_EQ(board.commandSectors(), 3U);
        const std::vector<uint8_t> ram = model.cartridge().saveImage();
        EXPECT_EQ(ram[0x11], 0x11);
        EXPECT_EQ(ram[0x22], 0x22);
    }
}

TEST(BlockBoard, AnswerFilesAreReadFromTheBoardThroughTheirClusters) {
    mkcart::GbSpec spec;
    spec.mapper = Mapper::Mbc5;
    spec.romSize = 0x40000;
    std::string error;
    const std::vector<uint8_t> rom = mkcart::makeGbImage(spec, &error);
    BoardModel model(makeCartridge(rom, {}, &error));
    BlockBoard board(model, FirmwareMode::Fixed, "B");
    std::vector<std::string> log;
    board.setLog([&](const std::string& line) { log.push_back(line); });

    // DUMP.ROM sectors 2..5: the cartridge's bus from 0x400, in one request
    // that starts in the FAT-free data area.
    std::vector<uint8_t> got(4 * kSector);
    ASSERT_TRUE(board.read(uint64_t{sectorOf(BoardFile::Data, 2)} * kSector, got.data(),
                           static_cast<uint32_t>(got.size())));
    EXPECT_TRUE(std::equal(got.begin(), got.end(), rom.begin() + 0x400));
    // A request across V-DRIVER.DMP's end into DUMP.ROM: two runs, two lines.
    const uint32_t infoEnd = sectorOf(BoardFile::Info, 127);
    std::vector<uint8_t> across(2 * kSector);
    ASSERT_TRUE(board.read(uint64_t{infoEnd} * kSector, across.data(), 2 * kSector));
    EXPECT_TRUE(std::equal(across.begin() + kSector, across.end(), rom.begin()));
    ASSERT_EQ(log.size(), 3U);
    EXPECT_EQ(log[1], "read  " + std::to_string(infoEnd) + "+1  V-DRIVER.DMP +0xfe00");
    EXPECT_EQ(log[2], "read  " + std::to_string(infoEnd + 1) + "+1  DUMP.ROM +0x0");
    // The identity block at V-DRIVER.DMP +0x8000.
    std::vector<uint8_t> id(kSector);
    ASSERT_TRUE(board.read(uint64_t{sectorOf(BoardFile::Info, 64)} * kSector, id.data(), kSector));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(id.data())), kDefaultFirmware);
    // A board that vanished fails the read: an I/O error for the host.
    model.vanish();
    EXPECT_FALSE(board.read(uint64_t{sectorOf(BoardFile::Data)} * kSector, id.data(), kSector));
    EXPECT_FALSE(
        board.write(uint64_t{sectorOf(BoardFile::Command)} * kSector, selectGb().data(), kSector));
}

} // namespace
} // namespace corvane::vboard
