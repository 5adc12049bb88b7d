// SPDX-License-Identifier: GPL-3.0-or-later
// PNG pictures, encoded by the kept stb_image_write library.
#pragma once

#include <cstdint>
#include <vector>

namespace corvane {

// An 8-bit greyscale PNG of width x height pixels (rows top to bottom);
// empty when it cannot be made.
std::vector<uint8_t> encodeGreyPng(const uint8_t* pixels, int width, int height);

} // namespace corvane
