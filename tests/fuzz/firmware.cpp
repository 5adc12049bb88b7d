// SPDX-License-Identifier: GPL-3.0-or-later
// The firmware image check (the board's, and the program's for the image it
// carries) and the board's status block, over any bytes, each given exactly the bytes it
// may read. Input: a mode byte, then the bytes. Mode bit 0 makes the bytes a
// consistent image around whatever name and payload they hold (magic,
// version, length field and checksum put right), so the checks past the
// checksum are reached too.
#include "device/Checksums.h"
#include "device/Commands.h"
#include "device/FirmwareUpdate.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstring>
#include <vector>

using namespace corvane;
using corvane::fuzz::FuzzInput;
namespace fw = corvane::fwupdate;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint8_t mode = in.byte();
    std::vector<uint8_t> bytes = in.rest();
    const size_t frame = fw::kImageHeaderSize + fw::kImageCrcSize;
    if ((mode & 1) && bytes.size() >= frame) {
        std::memcpy(bytes.data(), fw::kImageMagic, 4);
        putLe(bytes.data() + 4, 2, fw::kImageVersion);
        putLe(bytes.data() + 6, 2, 0);
        putLe(bytes.data() + 24, 4, static_cast<uint32_t>(bytes.size() - frame));
        const size_t body = bytes.size() - fw::kImageCrcSize;
        putLe(bytes.data() + body, 4, crc32(bytes.data(), body));
    }
    const std::vector<uint8_t> exact(bytes); // capacity == size: nothing past it is readable

    fw::ImageInfo info;
    const fw::FwError e = fw::checkImage(exact.data(), exact.size(), &info);
    if (e == fw::FwError::None) {
        // A sound image is what buildImage makes of its name and payload.
        FUZZ_CHECK(info.payloadLength + frame == exact.size());
        FUZZ_CHECK(fw::buildImage(info.name, exact.data() + fw::kImageHeaderSize,
                                  info.payloadLength) == exact);
    } else {
        FUZZ_CHECK(info.name.empty() && info.payloadLength == 0);
    }
    FUZZ_CHECK(fw::fwErrorText(e) != nullptr);

    fw::FwStatus status;
    if (fw::parseStatus(exact.data(), exact.size(), &status)) {
        FUZZ_CHECK(exact.size() >= static_cast<size_t>(fw::kStatusSize));
        FUZZ_CHECK(status.firmwareName.size() <= static_cast<size_t>(fw::kNameSize));
        // What the board would send for this status reads back the same.
        uint8_t block[fw::kStatusSize];
        fw::encodeStatus(status, block);
        fw::FwStatus again;
        FUZZ_CHECK(fw::parseStatus(block, sizeof block, &again));
        FUZZ_CHECK(again.state == status.state && again.error == status.error &&
                   again.received == status.received && again.expected == status.expected &&
                   again.firmwareName == status.firmwareName);
    }
    return 0;
}
