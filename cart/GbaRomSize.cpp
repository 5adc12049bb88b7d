// SPDX-License-Identifier: GPL-3.0-or-later
#include "cart/GbaRomSize.h"

#include <vector>

namespace corvane {

void gbaOpenBusPattern(uint32_t byteAddress, uint8_t* dst, int32_t length) {
    for (int32_t i = 0; i < length; ++i) {
        const uint32_t a = byteAddress + static_cast<uint32_t>(i);
        const uint32_t half = (a >> 1) & 0xFFFFU;
        dst[i] = static_cast<uint8_t>((a & 1U) != 0 ? half >> 8 : half);
    }
}

GbaRomSizeProbe probeGbaRomSize(const GbaRomReader& read) {
    using End = GbaRomSizeProbe::End;
    const auto block = static_cast<size_t>(kGbaProbeBlock);
    std::vector<uint8_t> start(block);
    if (!read(0, start.data(), kGbaProbeBlock)) {
        return {};
    }
    std::vector<uint8_t> here(block);
    std::vector<uint8_t> pattern(block);
    // Walking down from the top: `probe` holds the smallest boundary so far
    // from which every boundary up to 16 MiB read as past the end.
    GbaRomSizeProbe probe{End::Full, kGbaRomSpace};
    for (int32_t boundary = kGbaRomSpace / 2; boundary >= kGbaProbeSmallest; boundary /= 2) {
        const auto address = static_cast<uint32_t>(boundary);
        if (!read(address, here.data(), kGbaProbeBlock)) {
            return {};
        }
        gbaOpenBusPattern(address, pattern.data(), kGbaProbeBlock);
        if (here == pattern) {
            probe = {End::OpenBus, boundary};
        } else if (here == start) {
            probe = {End::Mirror, boundary};
        } else {
            break; // ROM data: the ROM reaches past this boundary
        }
    }
    return probe;
}

} // namespace corvane
