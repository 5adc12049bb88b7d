// SPDX-License-Identifier: GPL-3.0-or-later
// The photos in a Pocket Camera save.
//
// The save is the camera's 128 KiB of RAM. Photo slot n (0-29) lies at
// 0x2000 + n * 0x1000: 16 x 14 tiles of 16 bytes in rows, each tile 8 rows of
// two bytes (low bit plane, then high bit plane; bit 7 the leftmost pixel), as
// the Game Boy stores tiles. The state vector at 0x11B2 holds one byte per
// slot: 0x00-0x1D the photo's number in the album minus one, 0xFF an empty
// slot. Nothing here looks at the save's checksums: a save whose checksums do
// not hold still gives its photos.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace corvane {

constexpr int kPhotoWidth = 128;
constexpr int kPhotoHeight = 112;
constexpr int kPhotoSlots = 30;
constexpr size_t kCameraSaveSize = 0x20000;

struct CameraPhoto {
    int slot = 0;   // 0-29: where the photo lies in the save
    int number = 0; // 1-30: its place in the album
    // kPhotoWidth * kPhotoHeight grey values, rows top to bottom: the
    // camera's four shades, 0 (light 3, black), 85, 170, 255 (light 0, white).
    std::vector<uint8_t> pixels;
};

// The photos of a save in album order (by number, then by slot); false with a
// message when the save is not the camera's 128 KiB.
bool cameraPhotos(const uint8_t* save, size_t size, std::vector<CameraPhoto>& photos,
                  std::string* error);

// "photo-01.png" for the first photo written, and so on.
std::string photoFileName(int index);

} // namespace corvane
