// SPDX-License-Identifier: GPL-3.0-or-later
#include "cart/CameraPhotos.h"

#include <algorithm>
#include <cstdio>

namespace corvane {

namespace {

constexpr size_t kStateVector = 0x11B2;
constexpr size_t kFirstSlot = 0x2000;
constexpr size_t kSlotSize = 0x1000;
constexpr int kTileBytes = 16;
constexpr int kTilesAcross = kPhotoWidth / 8;
constexpr int kTilesDown = kPhotoHeight / 8;
constexpr uint8_t kEmptySlot = 0xFF;
constexpr uint8_t kShade[4] = {255, 170, 85, 0}; // light 0 white .. 3 black

std::vector<uint8_t> decodeTiles(const uint8_t* tiles) {
    std::vector<uint8_t> pixels(static_cast<size_t>(kPhotoWidth * kPhotoHeight));
    for (int ty = 0; ty < kTilesDown; ++ty) {
        for (int tx = 0; tx < kTilesAcross; ++tx) {
            const uint8_t* tile = tiles + (ty * kTilesAcross + tx) * kTileBytes;
            for (int row = 0; row < 8; ++row) {
                const uint8_t low = tile[2 * row];
                const uint8_t high = tile[2 * row + 1];
                for (int col = 0; col < 8; ++col) {
                    const int bit = 7 - col;
                    const int light = ((low >> bit) & 1) | (((high >> bit) & 1) << 1);
                    const int x = tx * 8 + col;
                    const int y = ty * 8 + row;
                    pixels[static_cast<size_t>(y * kPhotoWidth + x)] = kShade[light];
                }
            }
        }
    }
    return pixels;
}

} // namespace

bool cameraPhotos(const uint8_t* save, size_t size, std::vector<CameraPhoto>& photos,
                  std::string* error) {
    photos.clear();
    if (size != kCameraSaveSize) {
        if (error != nullptr) {
            *error = "a camera save holds " + std::to_string(kCameraSaveSize) +
                     " bytes; this one " + std::to_string(size);
        }
        return false;
    }
    for (int slot = 0; slot < kPhotoSlots; ++slot) {
        const uint8_t state = save[kStateVector + static_cast<size_t>(slot)];
        if (state == kEmptySlot || state >= kPhotoSlots) {
            continue;
        }
        CameraPhoto photo;
        photo.slot = slot;
        photo.number = state + 1;
        photo.pixels = decodeTiles(save + kFirstSlot + static_cast<size_t>(slot) * kSlotSize);
        photos.push_back(std::move(photo));
    }
    std::stable_sort(photos.begin(), photos.end(), [](const CameraPhoto& a, const CameraPhoto& b) {
        return a.number < b.number;
    });
    return true;
}

std::string photoFileName(int index) {
    char name[32];
    std::snprintf(name, sizeof name, "photo-%02d.png", index);
    return name;
}

} // namespace corvane
