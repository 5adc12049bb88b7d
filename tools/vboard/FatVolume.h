// SPDX-License-Identifier: GPL-3.0-or-later
// The FAT16 volume a dump board presents over USB mass storage, laid out by
// the board itself: a boot sector, two FATs, a fixed root directory and the
// three files at fixed clusters, the rest of the volume free.
//
//   sector 0            boot sector (no partition table: a "superfloppy")
//   1 .. 32             FAT 1        33 .. 64   FAT 2
//   65 .. 96            root directory (512 entries)
//   97 ..               data, 4 sectors (2 KiB) per cluster:
//     clusters   2 .. 33   CMD.CMD       64 KiB
//     clusters  34 .. 65   V-DRIVER.DMP  64 KiB
//     clusters  66 .. 577  DUMP.ROM       1 MiB
//   16 MiB in all (8167 clusters, so FAT16 by the cluster count).
//
// The layout is the board's firmware: it knows where its files lie by these
// numbers, not by reading the FAT or the directory, which the host may
// rewrite as it pleases.
#pragma once

#include "tools/vboard/BoardModel.h"

#include <cstdint>
#include <string>
#include <vector>

namespace corvane::vboard {

struct FatRegion {
    enum Kind { Boot, Fat, RootDir, File, Free } kind = Free;
    int fatCopy = 0;          // Fat: 1 or 2
    BoardFile file{};         // File: which of the three
    uint64_t fileOffset = 0;  // File: byte offset of the sector in its file
    uint32_t cluster = 0;     // File and Free: the data cluster
    uint32_t sectorsLeft = 1; // sectors from this one to the region's end
};

class FatVolume {
public:
    static constexpr uint32_t kSectorSize = 512;
    static constexpr uint32_t kTotalSectors = 32768;
    static constexpr uint32_t kSectorsPerCluster = 4;
    static constexpr uint32_t kReservedSectors = 1;
    static constexpr uint32_t kFatSectors = 32;
    static constexpr uint32_t kRootEntries = 512;
    static constexpr uint32_t kRootSectors = kRootEntries * 32 / kSectorSize;
    static constexpr uint32_t kFirstRootSector = kReservedSectors + 2 * kFatSectors;
    static constexpr uint32_t kFirstDataSector = kFirstRootSector + kRootSectors;

    // label: up to 11 characters, kept as the volume's label in upper case.
    explicit FatVolume(const std::string& label);

    uint64_t sizeBytes() const { return uint64_t{kTotalSectors} * kSectorSize; }
    const std::string& label() const { return label_; }
    // The volume as the board formatted it.
    const std::vector<uint8_t>& image() const { return image_; }

    // What a sector holds in the board's own layout.
    static FatRegion regionOf(uint32_t sector);
    // The first cluster and the cluster count of one of the three files.
    static uint32_t firstCluster(BoardFile file);
    static uint32_t clusterCount(BoardFile file);
    static uint32_t firstSectorOf(uint32_t cluster) {
        return kFirstDataSector + (cluster - 2) * kSectorsPerCluster;
    }
    // "FAT 1", "root directory", "CMD.CMD +0x200", "free cluster 600", ...
    static std::string describe(const FatRegion& region);

private:
    std::string label_;
    std::vector<uint8_t> image_;
};

} // namespace corvane::vboard
