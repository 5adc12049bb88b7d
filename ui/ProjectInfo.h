// SPDX-License-Identifier: GPL-3.0-or-later
// The project's web address and support mail address, shown on the About page.
// Placeholders until the real addresses are settled; change them here only.
#pragma once

namespace corvane::project {

constexpr const char* kWebAddress = "https://corvane.example/";
constexpr const char* kSupportMail = "support@corvane.example";

} // namespace corvane::project
