// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/FirmwareRecord.h"

#include "device/FirmwareUpdate.h"

namespace corvane::firmware {

// The generated source holding the image file's bytes.
extern const unsigned char kImage[];
extern const unsigned long kImage_size;

const uint8_t* imageData() {
    return kImage;
}

size_t imageSize() {
    return static_cast<size_t>(kImage_size);
}

bool checkRecord(const uint8_t* image, size_t length) {
    fwupdate::ImageInfo info;
    if (image == nullptr || fwupdate::checkImage(image, length, &info) != fwupdate::FwError::None) {
        return false;
    }
    return info.name == kName && info.payloadLength == kPayloadSize;
}

bool knownOlder(const std::string& name) {
    constexpr const char* kDigits = "0123456789";
    const std::string carried = kName;
    const size_t stem = carried.find_last_not_of(kDigits) + 1;
    // One to nine digits without a leading zero: a number as releases are
    // numbered, small enough to compare.
    if (name.size() <= stem || name.size() > stem + 9 ||
        name.compare(0, stem, carried, 0, stem) != 0 ||
        name.find_first_not_of(kDigits, stem) != std::string::npos ||
        (name[stem] == '0' && name.size() > stem + 1)) {
        return false;
    }
    return std::stoul(name.substr(stem)) < std::stoul(carried.substr(stem));
}

} // namespace corvane::firmware
