// SPDX-License-Identifier: GPL-3.0-or-later
#include "cart/GbaRomSize.h"

#include <array>
#include <vector>

namespace corvane {

void gbaOpenBusPattern(uint32_t byteAddress, uint8_t* dst, int32_t length) {
    for (int32_t i = 0; i < length; ++i) {
        const uint32_t a = byteAddress + static_cast<uint32_t>(i);
        const uint32_t half = (a >> 1) & 0xFFFFU;
        dst[i] = static_cast<uint8_t>((a & 1U) != 0 ? half >> 8 : half);
    }
}

namespace {

using Block = std::vector<uint8_t>;

constexpr uint32_t kBlockStride = kGbaProbeSmallest / kGbaProbeBlocks;

// What the blocks of one place read as.
enum class Place { Failed, Rom, OpenBus, Mirror };

class Prober {
public:
    explicit Prober(const GbaRomReader& read) : read_(read) {}

    // The blocks of the first place, the reference for a mirror.
    bool readStart() {
        for (size_t k = 0; k < start_.size(); ++k) {
            start_[k].resize(static_cast<size_t>(kGbaProbeBlock));
            if (!read_(static_cast<uint32_t>(k) * kBlockStride, start_[k].data(), kGbaProbeBlock)) {
                return false;
            }
        }
        return true;
    }

    // Past the end only when every block of the place says so, and all the
    // same way; a read stops at the first block that shows ROM data.
    Place at(int32_t place, bool mirrorCounts) {
        Block here(static_cast<size_t>(kGbaProbeBlock));
        Block pattern(static_cast<size_t>(kGbaProbeBlock));
        bool openBus = true;
        bool mirror = mirrorCounts;
        for (size_t k = 0; k < start_.size() && (openBus || mirror); ++k) {
            const auto address =
                static_cast<uint32_t>(place) + static_cast<uint32_t>(k) * kBlockStride;
            if (!read_(address, here.data(), kGbaProbeBlock)) {
                return Place::Failed;
            }
            gbaOpenBusPattern(address, pattern.data(), kGbaProbeBlock);
            openBus = openBus && here == pattern;
            mirror = mirror && here == start_[k];
        }
        return openBus ? Place::OpenBus : mirror ? Place::Mirror : Place::Rom;
    }

private:
    const GbaRomReader& read_;
    std::array<Block, kGbaProbeBlocks> start_;
};

} // namespace

GbaRomSizeProbe probeGbaRomSize(const GbaRomReader& read) {
    using End = GbaRomSizeProbe::End;
    Prober prober(read);
    if (!prober.readStart()) {
        return {};
    }
    // Walking down from the top: `probe` holds the smallest boundary so far
    // from which every boundary up to 16 MiB read as past the end.
    GbaRomSizeProbe probe{End::Full, kGbaRomSpace};
    int32_t romAt = -1; // the largest boundary that showed ROM data
    for (int32_t boundary = kGbaRomSpace / 2; boundary >= kGbaProbeSmallest; boundary /= 2) {
        const Place place = prober.at(boundary, true);
        if (place == Place::Failed) {
            return {};
        }
        if (place == Place::Rom) {
            romAt = boundary;
            break;
        }
        probe = {place == Place::OpenBus ? End::OpenBus : End::Mirror, boundary};
    }
    if (romAt < 0 || probe.end == End::Mirror) {
        return probe;
    }
    // The ROM holds romAt and ends at or before probe.romSize: the first
    // place of open bus between them, by halves.
    int32_t rom = romAt;
    int32_t past = probe.romSize;
    while (past - rom > kGbaProbeSmallest) {
        const int32_t middle = rom + (past - rom) / 2 / kGbaProbeSmallest * kGbaProbeSmallest;
        const Place place = prober.at(middle, false);
        if (place == Place::Failed) {
            return {};
        }
        if (place == Place::OpenBus) {
            past = middle;
        } else {
            rom = middle;
        }
    }
    if (past < probe.romSize) {
        probe = {End::OpenBus, past};
    }
    return probe;
}

} // namespace corvane
