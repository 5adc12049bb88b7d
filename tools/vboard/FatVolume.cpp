// SPDX-License-Identifier: GPL-3.0-or-later
// Field offsets and values follow Microsoft's "FAT: General Overview of
// On-Disk Format" (version 1.03): the BPB at 11..35, the FAT16 extended boot
// record at 36..61, media byte 0xF8, FAT[1] with the clean-shutdown and
// no-error bits set, 32-byte directory entries with the volume label as an
// entry of attribute 0x08.
#include "tools/vboard/FatVolume.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace corvane::vboard {

namespace {

constexpr uint32_t kClusterCount =
    (FatVolume::kTotalSectors - FatVolume::kFirstDataSector) / FatVolume::kSectorsPerCluster;
constexpr uint32_t kClusterBytes = FatVolume::kSectorsPerCluster * FatVolume::kSectorSize;
static_assert(kClusterCount >= 4085 && kClusterCount < 65525, "FAT16 by its cluster count");
static_assert((kClusterCount + 2) * 2 <= FatVolume::kFatSectors * FatVolume::kSectorSize,
              "the FAT holds every cluster");

// 2024-01-01 00:00, the time stamp of the board's files.
constexpr uint16_t kDate = ((2024 - 1980) << 9) | (1 << 5) | 1;

void put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t* p, uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

// An 8.3 name: "V-DRIVER.DMP" -> "V-DRIVERDMP", padded with spaces.
void shortName(uint8_t* p, const std::string& name) {
    std::memset(p, ' ', 11);
    const size_t dot = name.find('.');
    const std::string base = name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    std::memcpy(p, base.data(), std::min<size_t>(base.size(), 8));
    std::memcpy(p + 8, ext.data(), std::min<size_t>(ext.size(), 3));
}

void dirEntry(uint8_t* e, const uint8_t name[11], uint8_t attr, uint32_t cluster, uint32_t size) {
    std::memcpy(e, name, 11);
    e[11] = attr;
    put16(e + 16, kDate); // creation date
    put16(e + 18, kDate); // last access date
    put16(e + 24, kDate); // write date
    put16(e + 26, cluster);
    put32(e + 28, size);
}

constexpr BoardFile kFiles[] = {BoardFile::Command, BoardFile::Info, BoardFile::Data};

} // namespace

uint32_t FatVolume::firstCluster(BoardFile file) {
    uint32_t cluster = 2;
    for (BoardFile f : kFiles) {
        if (f == file) {
            break;
        }
        cluster += clusterCount(f);
    }
    return cluster;
}

uint32_t FatVolume::clusterCount(BoardFile file) {
    return static_cast<uint32_t>((BoardModel::fileSize(file) + kClusterBytes - 1) / kClusterBytes);
}

FatVolume::FatVolume(const std::string& label) : image_(sizeBytes(), 0) {
    for (char c : label.substr(0, 11)) {
        label_ += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    uint8_t labelName[11];
    std::memset(labelName, ' ', sizeof labelName);
    std::memcpy(labelName, label_.data(), label_.size());

    uint8_t* b = image_.data();
    b[0] = 0xEB; // jmp short over the BPB, nop
    b[1] = 0x3C;
    b[2] = 0x90;
    std::memcpy(b + 3, "CORVANE ", 8);
    put16(b + 11, kSectorSize);
    b[13] = kSectorsPerCluster;
    put16(b + 14, kReservedSectors);
    b[16] = 2; // FATs
    put16(b + 17, kRootEntries);
    put16(b + 19, kTotalSectors);
    b[21] = 0xF8; // fixed medium, as USB sticks report
    put16(b + 22, kFatSectors);
    put16(b + 24, 32); // sectors per track, heads: unused by USB storage
    put16(b + 26, 64);
    b[36] = 0x80;              // drive number
    b[38] = 0x29;              // the next three fields are present
    put32(b + 39, 0x1C0A2024); // volume serial number
    std::memcpy(b + 43, labelName, 11);
    std::memcpy(b + 54, "FAT16   ", 8);
    b[510] = 0x55;
    b[511] = 0xAA;

    for (uint32_t copy = 0; copy < 2; ++copy) {
        uint8_t* fat = b + (kReservedSectors + copy * kFatSectors) * kSectorSize;
        put16(fat, 0xFFF8);
        put16(fat + 2, 0xFFFF); // clean shutdown, no disk error
        for (BoardFile f : kFiles) {
            const uint32_t first = firstCluster(f);
            const uint32_t n = clusterCount(f);
            for (uint32_t c = first; c < first + n; ++c) {
                put16(fat + 2 * c, c + 1 == first + n ? 0xFFFF : c + 1);
            }
        }
    }

    uint8_t* root = b + kFirstRootSector * kSectorSize;
    dirEntry(root, labelName, 0x08, 0, 0);
    uint8_t* e = root + 32;
    for (BoardFile f : kFiles) {
        uint8_t name[11];
        shortName(name, BoardModel::fileName(f));
        // The answer files are read-only; all three are marked for archiving,
        // as a freshly written file is.
        const uint8_t attr = f == BoardFile::Command ? 0x20 : 0x21;
        dirEntry(e, name, attr, firstCluster(f), static_cast<uint32_t>(BoardModel::fileSize(f)));
        e += 32;
    }
}

FatRegion FatVolume::regionOf(uint32_t sector) {
    FatRegion r;
    if (sector < kReservedSectors) {
        r.kind = FatRegion::Boot;
        r.sectorsLeft = kReservedSectors - sector;
    } else if (sector < kFirstRootSector) {
        const uint32_t k = sector - kReservedSectors;
        r.kind = FatRegion::Fat;
        r.fatCopy = static_cast<int>(k / kFatSectors) + 1;
        r.sectorsLeft = kFatSectors - k % kFatSectors;
    } else if (sector < kFirstDataSector) {
        r.kind = FatRegion::RootDir;
        r.sectorsLeft = kFirstDataSector - sector;
    } else {
        const uint32_t k = sector - kFirstDataSector;
        r.cluster = 2 + k / kSectorsPerCluster;
        r.kind = FatRegion::Free;
        r.sectorsLeft = kTotalSectors - sector; // the free clusters follow the files
        for (BoardFile f : kFiles) {
            const uint32_t first = firstCluster(f);
            if (r.cluster >= first && r.cluster < first + clusterCount(f)) {
                r.kind = FatRegion::File;
                r.file = f;
                r.fileOffset = uint64_t{sector - firstSectorOf(first)} * kSectorSize;
                r.sectorsLeft = firstSectorOf(first + clusterCount(f)) - sector;
            }
        }
    }
    return r;
}

std::string FatVolume::describe(const FatRegion& region) {
    char text[64];
    switch (region.kind) {
    case FatRegion::Boot:
        return "boot sector";
    case FatRegion::Fat:
        std::snprintf(text, sizeof text, "FAT %d", region.fatCopy);
        return text;
    case FatRegion::RootDir:
        return "root directory";
    case FatRegion::File:
        std::snprintf(text, sizeof text, "%s +0x%llx", BoardModel::fileName(region.file),
                      static_cast<unsigned long long>(region.fileOffset));
        return text;
    case FatRegion::Free:
        break;
    }
    std::snprintf(text, sizeof text, "cluster %u (free in the board's layout)", region.cluster);
    return text;
}

} // namespace corvane::vboard
