// SPDX-License-Identifier: GPL-3.0-or-later
// The one firmware the program carries for the board: its name and its image
// in the update channel's format (device/FirmwareUpdate.h). The image file,
// ops/firmware/KRV_PCB02_FW303.cvfw, is made by
// tools/gen/firmware_image.py and built into the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace corvane::firmware {

constexpr const char* kName = "KRV_PCB02_FW303";
// The enciphered firmware body inside the image.
constexpr uint32_t kPayloadSize = 21548;

// The image as built into the program.
const uint8_t* imageData();
size_t imageSize();

// True when the image is whole: the channel's own checks (magic, version,
// name, length, CRC-32) pass, and it carries kName with kPayloadSize bytes.
bool checkRecord(const uint8_t* image, size_t length);

// True when `name` is an earlier release of the carried firmware: kName with
// a smaller number in place of its closing digits ("KRV_PCB02_FW302"). A
// newer release, another board's firmware or any name this program does not
// know is not known to be older.
bool knownOlder(const std::string& name);

} // namespace corvane::firmware
