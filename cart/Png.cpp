// SPDX-License-Identifier: GPL-3.0-or-later
#include "cart/Png.h"

// The library's implementation lives in this one file. Only the in-memory
// writer is used: no stdio file functions are compiled in.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

namespace corvane {

namespace {

void append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

} // namespace

std::vector<uint8_t> encodeGreyPng(const uint8_t* pixels, int width, int height) {
    std::vector<uint8_t> out;
    if (stbi_write_png_to_func(append, &out, width, height, 1, pixels, width) == 0) {
        out.clear();
    }
    return out;
}

} // namespace corvane
