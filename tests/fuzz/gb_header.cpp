// SPDX-License-Identifier: GPL-3.0-or-later
// The GB/GBC header decoder over any header. The block is exactly as long as
// the decoder may read, so a read past it is caught. Input: a byte whose
// bit 0 stamps the boot logo over the block (bit 1 then flips one logo bit
// chosen by the next byte), then the block's bytes from 0x100 on.
#include "cart/Controllers.h"
#include "cart/GbHeader.h"
#include "cart/Logos.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/fuzz/Utf8Check.h"

#include <cstring>
#include <vector>

using namespace corvane;
using corvane::fuzz::FuzzInput;

namespace {

constexpr size_t kBlockSize = 0x14A; // the decoder reads no further
constexpr size_t kHeaderStart = 0x100;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint8_t mode = in.byte();
    const uint8_t flip = in.byte();
    std::vector<uint8_t> block(kBlockSize, 0);
    in.fill(block.data() + kHeaderStart, kBlockSize - kHeaderStart);
    if (mode & 1) {
        std::memcpy(block.data() + kGbLogoOffset, kGbLogo, kGbLogoSize);
        if (mode & 2) {
            block[static_cast<size_t>(kGbLogoOffset + flip % kGbLogoSize)] ^=
                static_cast<uint8_t>(1U << (flip % 8));
        }
    }
    const bool logo = std::memcmp(block.data() + kGbLogoOffset, kGbLogo, kGbLogoSize) == 0;

    GbCartInfo info;
    info.title = "untouched";
    info.romSize = -7;
    const bool accepted = decodeGbHeader(block.data(), info);
    FUZZ_CHECK(accepted == logo);
    if (!accepted) {
        FUZZ_CHECK(info.title == "untouched" && info.typeName.empty() && info.romSize == -7 &&
                   info.ramSize == 0 && info.mbcRow == 0);
        return 0;
    }
    FUZZ_CHECK(fuzz::isUtf8(info.title) && fuzz::isUtf8(info.typeName));
    FUZZ_CHECK(!info.typeName.empty());
    FUZZ_CHECK(info.romSize >= 0x8000 && info.romSize <= 0x800000);
    FUZZ_CHECK(info.ramSize >= 0 && info.ramSize <= 0x200000);
    FUZZ_CHECK(info.mbcRow >= 0 && info.mbcRow < kControllerCount);
    return 0;
}
