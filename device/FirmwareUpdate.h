// SPDX-License-Identifier: GPL-3.0-or-later
// The board's firmware-update channel: the command codes of group 0xF0 that
// carry a firmware image, the image format with its integrity check, and the
// status block the board answers with. docs/board-protocol.md describes the
// exchange; the program's updater and the virtual board both build on this.
//
// An image: "CVFW", version 1 (16 bits), 2 zero bytes, the firmware name (16
// bytes, NUL-padded, 1..16 printable ASCII characters), the payload length n
// (32 bits), n payload bytes, then CRC-32 (IEEE) of everything before it.
// All numbers little-endian. Total 32 + n bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace corvane::fwupdate {

namespace cmd {
// group 0xF0 (group::Board); the cartridge commands use 0x02..0x04.
constexpr uint8_t FwBegin = 0x10;  // 4..7 image length
constexpr uint8_t FwData = 0x11;   // 4..7 offset, 8..9 count (1..480), data from 12
constexpr uint8_t FwCommit = 0x12; // check the image and install it
constexpr uint8_t FwStatus = 0x13; // answer the status block
} // namespace cmd

constexpr int kFwOffset = 4;
constexpr int kFwCount = 8;
constexpr int kFwData = 12;
constexpr int kDataChunk = 480; // image bytes per FwData sector

constexpr char kImageMagic[4] = {'C', 'V', 'F', 'W'};
constexpr uint16_t kImageVersion = 1;
constexpr int kNameSize = 16;
constexpr int kImageHeaderSize = 28; // magic, version, reserved, name, length
constexpr int kImageCrcSize = 4;
constexpr uint32_t kMaxPayload = 0x100000;

// The status block at offset 0 of the information file after every
// command of the channel.
constexpr int kStatusSize = 32;
constexpr char kStatusMagic[4] = {'F', 'W', 'S', 'T'};

enum class FwState : uint8_t {
    Idle = 0,      // no transfer since the board started
    Receiving = 1, // FwBegin accepted, image bytes arriving
    Busy = 2,      // image accepted, being installed
    Done = 3,      // installed: the identity block shows the new name
    Failed = 4,    // see the error; the old firmware stays
};

enum class FwError : uint8_t {
    None = 0,
    NotStarted = 1,     // FwData or FwCommit without FwBegin
    BadLength = 2,      // FwBegin length outside 33 .. 32 + kMaxPayload
    OutOfRange = 3,     // FwData past the announced length, leaving a gap, or count 0/over 480
    Incomplete = 4,     // FwCommit before all bytes arrived
    BadMagic = 5,       // magic or version wrong
    BadName = 6,        // empty name or characters outside 0x20..0x7E
    LengthMismatch = 7, // payload length field disagrees with the image length
    BadCrc = 8,         // CRC-32 wrong
    Busy = 9,           // a command arrived while the board installs an image
};

const char* fwErrorText(FwError e);

struct FwStatus {
    FwState state = FwState::Idle;
    FwError error = FwError::None;
    uint32_t received = 0;    // image bytes received so far (contiguous from 0)
    uint32_t expected = 0;    // image length announced by FwBegin
    std::string firmwareName; // the name the board runs now
};

// Builds an image; empty when the name or the payload size is not allowed.
std::vector<uint8_t> buildImage(const std::string& name, const uint8_t* payload, size_t length);

struct ImageInfo {
    std::string name;
    uint32_t payloadLength = 0;
};
// Checks an image as the board does before installing it.
FwError checkImage(const uint8_t* image, size_t length, ImageInfo* info = nullptr);

// Command sectors, not yet sealed (sendSectors seals them): 512 bytes each.
std::vector<uint8_t> beginSector(uint32_t imageLength);
// One FwData sector per 480 image bytes, for sending in one write (or in
// several, sector-aligned, for progress).
std::vector<uint8_t> dataSectors(const std::vector<uint8_t>& image);
std::vector<uint8_t> commitSector();
std::vector<uint8_t> statusSector();

void encodeStatus(const FwStatus& status, uint8_t* block); // kStatusSize bytes
// False when the block does not start with the status magic.
bool parseStatus(const uint8_t* block, size_t length, FwStatus* status);

} // namespace corvane::fwupdate
