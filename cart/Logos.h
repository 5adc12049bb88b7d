// SPDX-License-Identifier: GPL-3.0-or-later
// The logo bitmaps that the published cartridge header formats fix: a
// cartridge is recognised by these bytes at their place in its header.
#pragma once

#include <cstdint>

namespace corvane {

constexpr int kGbLogoOffset = 0x104;
constexpr int kGbLogoSize = 48;
constexpr int kGbaLogoOffset = 0x04;
constexpr int kGbaLogoSize = 156;

extern const uint8_t kGbLogo[kGbLogoSize];
extern const uint8_t kGbaLogo[kGbaLogoSize];

} // namespace corvane
