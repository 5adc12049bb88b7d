// SPDX-License-Identifier: GPL-3.0-or-later
// Camera photos: which slots hold a picture and in which order, the tiles
// turned into pixels, and the PNG files read back pixel by pixel.
#include "cart/CameraPhotos.h"
#include "cart/Png.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#include <stb_image.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace corvane {
namespace {

constexpr size_t kStateVector = 0x11B2;

// A picture whose pixel (x, y) has the light (x / 8 + y / 8 + slot) % 4, so
// every tile is one light, neighbours differ and photos differ by slot.
int lightAt(int slot, int x, int y) {
    return (x / 8 + y / 8 + slot) % 4;
}

// A tile row of one light: low plane in the first byte, high in the second.
void putPhoto(std::vector<uint8_t>& save, int slot) {
    uint8_t* tiles = save.data() + 0x2000 + static_cast<size_t>(slot) * 0x1000;
    for (int ty = 0; ty < 14; ++ty) {
        for (int tx = 0; tx < 16; ++tx) {
            const int light = lightAt(slot, tx * 8, ty * 8);
            uint8_t* tile = tiles + (ty * 16 + tx) * 16;
            for (int row = 0; row < 8; ++row) {
                tile[2 * row] = (light & 1) ? 0xFF : 0x00;
                tile[2 * row + 1] = (light & 2) ? 0xFF : 0x00;
            }
        }
    }
}

uint8_t shade(int light) {
    const uint8_t shades[4] = {255, 170, 85, 0};
    return shades[light];
}

TEST(CameraPhotos, FilledSlotsInAlbumOrderPixelByPixel) {
    std::vector<uint8_t> save(kCameraSaveSize, 0xAA); // checksums and all else: rubbish
    std::memset(save.data() + kStateVector, 0xFF, kPhotoSlots);
    save[kStateVector + 0] = 2;  // slot 0 is the third photo
    save[kStateVector + 4] = 0;  // slot 4 the first
    save[kStateVector + 29] = 1; // slot 29 the second
    save[kStateVector + 7] = 30; // no photo number: not a picture
    for (int slot : {0, 4, 29}) {
        putPhoto(save, slot);
    }
    std::vector<CameraPhoto> photos;
    ASSERT_TRUE(cameraPhotos(save.data(), save.size(), photos, nullptr));
    ASSERT_EQ(photos.size(), 3U);
    const int slots[3] = {4, 29, 0};
    for (size_t i = 0; i < photos.size(); ++i) {
        const CameraPhoto& p = photos[i];
        EXPECT_EQ(p.slot, slots[i]);
        EXPECT_EQ(p.number, static_cast<int>(i) + 1);
        const std::vector<uint8_t> png = encodeGreyPng(p.pixels.data(), kPhotoWidth, kPhotoHeight);
        ASSERT_GT(png.size(), 8U);
        int w = 0;
        int h = 0;
        int channels = 0;
        uint8_t* back =
            stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &channels, 1);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(w, kPhotoWidth);
        EXPECT_EQ(h, kPhotoHeight);
        EXPECT_EQ(channels, 1);
        int wrong = 0;
        for (int y = 0; y < kPhotoHeight; ++y) {
            for (int x = 0; x < kPhotoWidth; ++x) {
                wrong += back[y * kPhotoWidth + x] != shade(lightAt(p.slot, x, y));
            }
        }
        EXPECT_EQ(wrong, 0) << "photo " << i;
        stbi_image_free(back);
    }
    EXPECT_EQ(photoFileName(1), "photo-01.png");
    EXPECT_EQ(photoFileName(30), "photo-30.png");
}

TEST(CameraPhotos, BitPlanesAndPixelOrderWithinATile) {
    std::vector<uint8_t> save(kCameraSaveSize, 0);
    std::memset(save.data() + kStateVector, 0xFF, kPhotoSlots);
    save[kStateVector + 1] = 0;
    uint8_t* tile = save.data() + 0x3000;
    tile[0] = 0b10100000; // row 0: low plane
    tile[1] = 0b11000000; //        high plane: pixels 3, 2, 1, 0 (lights)
    std::vector<CameraPhoto> photos;
    ASSERT_TRUE(cameraPhotos(save.data(), save.size(), photos, nullptr));
    ASSERT_EQ(photos.size(), 1U);
    const std::vector<uint8_t>& px = photos[0].pixels;
    EXPECT_EQ(px[0], 0);   // light 3: black
    EXPECT_EQ(px[1], 85);  // light 2
    EXPECT_EQ(px[2], 170); // light 1
    EXPECT_EQ(px[3], 255); // light 0: white
    EXPECT_EQ(px[kPhotoWidth], 255);
}

TEST(CameraPhotos, EmptyAndShortSaves) {
    std::vector<uint8_t> save(kCameraSaveSize, 0xFF); // a fresh, empty camera
    std::vector<CameraPhoto> photos;
    ASSERT_TRUE(cameraPhotos(save.data(), save.size(), photos, nullptr));
    EXPECT_TRUE(photos.empty());
    std::string error;
    EXPECT_FALSE(cameraPhotos(save.data(), 0x8000, photos, &error));
    EXPECT_NE(error.find("131072"), std::string::npos) << error;
    save.resize(0x100000); // a ROM is no save
    EXPECT_FALSE(cameraPhotos(save.data(), save.size(), photos, &error));
}

} // namespace
} // namespace corvane
