// SPDX-License-Identifier: GPL-3.0-or-later
// Turning header and table bytes into text.
#pragma once

#include <cstddef>
#include <string>

namespace corvane {

// The bytes as UTF-8 text: valid sequences are kept as they are, and every
// maximal piece of an invalid sequence (a stray continuation byte, a lead byte
// without its continuation, an overlong form, a surrogate, a code point past
// U+10FFFF) becomes one U+FFFD.
std::string toValidUtf8(const char* bytes, std::size_t length);

} // namespace corvane
