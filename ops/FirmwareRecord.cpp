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

} // namespace corvane::firmware
