// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/FirmwareUpdate.h"

#include "device/Checksums.h"
#include "device/Commands.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace corvane::fwupdate {
namespace {

bool nameAllowed(const std::string& name) {
    if (name.empty() || name.size() > static_cast<size_t>(kNameSize)) {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

std::vector<uint8_t> boardSector(uint8_t code) {
    std::vector<uint8_t> s(kSectorSize, 0);
    s[1] = group::Board;
    s[2] = code;
    return s;
}

} // namespace

const char* fwErrorText(FwError e) {
    switch (e) {
    case FwError::None:
        return "no error";
    case FwError::NotStarted:
        return "no transfer started";
    case FwError::BadLength:
        return "image length not allowed";
    case FwError::OutOfRange:
        return "image bytes out of range";
    case FwError::Incomplete:
        return "image incomplete";
    case FwError::BadMagic:
        return "not a firmware image";
    case FwError::BadName:
        return "firmware name not allowed";
    case FwError::LengthMismatch:
        return "payload length does not match";
    case FwError::BadCrc:
        return "checksum mismatch";
    case FwError::Busy:
        return "board busy";
    }
    return "unknown error";
}

std::vector<uint8_t> buildImage(const std::string& name, const uint8_t* payload, size_t length) {
    if (!nameAllowed(name) || length == 0 || length > kMaxPayload) {
        return {};
    }
    std::vector<uint8_t> image(kImageHeaderSize + length + kImageCrcSize, 0);
    std::memcpy(image.data(), kImageMagic, 4);
    putLe(image.data() + 4, 2, kImageVersion);
    std::memcpy(image.data() + 8, name.data(), name.size());
    putLe(image.data() + 24, 4, static_cast<uint32_t>(length));
    std::memcpy(image.data() + kImageHeaderSize, payload, length);
    const size_t body = kImageHeaderSize + length;
    putLe(image.data() + body, 4, crc32(image.data(), body));
    return image;
}

FwError checkImage(const uint8_t* image, size_t length, ImageInfo* info) {
    if (length < static_cast<size_t>(kImageHeaderSize + kImageCrcSize) ||
        std::memcmp(image, kImageMagic, 4) != 0 || getLe(image + 4, 2) != kImageVersion ||
        getLe(image + 6, 2) != 0) {
        return FwError::BadMagic;
    }
    const auto* nameBytes = reinterpret_cast<const char*>(image + 8);
    const size_t nameLen = strnlen(nameBytes, kNameSize);
    const std::string name(nameBytes, nameLen);
    for (size_t i = nameLen; i < static_cast<size_t>(kNameSize); ++i) {
        if (image[8 + i] != 0) {
            return FwError::BadName; // garbage after the NUL
        }
    }
    if (!nameAllowed(name)) {
        return FwError::BadName;
    }
    const uint32_t payload = getLe(image + 24, 4);
    if (payload == 0 || payload > kMaxPayload ||
        static_cast<size_t>(payload) + kImageHeaderSize + kImageCrcSize != length) {
        return FwError::LengthMismatch;
    }
    const size_t body = kImageHeaderSize + payload;
    if (crc32(image, body) != getLe(image + body, 4)) {
        return FwError::BadCrc;
    }
    if (info != nullptr) {
        info->name = name;
        info->payloadLength = payload;
    }
    return FwError::None;
}

std::vector<uint8_t> beginSector(uint32_t imageLength) {
    std::vector<uint8_t> s = boardSector(cmd::FwBegin);
    putLe(s.data() + kFwOffset, 4, imageLength);
    return s;
}

std::vector<uint8_t> dataSectors(const std::vector<uint8_t>& image) {
    const size_t n = (image.size() + kDataChunk - 1) / kDataChunk;
    std::vector<uint8_t> out(n * kSectorSize, 0);
    for (size_t k = 0; k < n; ++k) {
        uint8_t* s = out.data() + k * kSectorSize;
        const size_t at = k * kDataChunk;
        const size_t len = std::min<size_t>(kDataChunk, image.size() - at);
        s[1] = group::Board;
        s[2] = cmd::FwData;
        putLe(s + kFwOffset, 4, static_cast<uint32_t>(at));
        putLe(s + kFwCount, 2, static_cast<uint32_t>(len));
        std::memcpy(s + kFwData, image.data() + at, len);
    }
    return out;
}

std::vector<uint8_t> commitSector() {
    return boardSector(cmd::FwCommit);
}

std::vector<uint8_t> statusSector() {
    return boardSector(cmd::FwStatus);
}

void encodeStatus(const FwStatus& status, uint8_t* block) {
    std::memset(block, 0, kStatusSize);
    std::memcpy(block, kStatusMagic, 4);
    block[4] = static_cast<uint8_t>(status.state);
    block[5] = static_cast<uint8_t>(status.error);
    putLe(block + 8, 4, status.received);
    putLe(block + 12, 4, status.expected);
    std::memcpy(block + 16, status.firmwareName.data(),
                std::min<size_t>(status.firmwareName.size(), kNameSize));
}

bool parseStatus(const uint8_t* block, size_t length, FwStatus* status) {
    if (length < static_cast<size_t>(kStatusSize) || std::memcmp(block, kStatusMagic, 4) != 0) {
        return false;
    }
    status->state = static_cast<FwState>(block[4]);
    status->error = static_cast<FwError>(block[5]);
    status->received = getLe(block + 8, 4);
    status->expected = getLe(block + 12, 4);
    const auto* name = reinterpret_cast<const char*>(block + 16);
    status->firmwareName.assign(name, strnlen(name, kNameSize));
    return true;
}

} // namespace corvane::fwupdate
