// SPDX-License-Identifier: GPL-3.0-or-later
// manifest.json, the record a backup folder carries of itself (its fields are
// described in docs/manifest.md).
#pragma once

#include "ops/Backup.h"

#include <string>

namespace corvane::backup {

constexpr int kManifestFormat = 1;

// The manifest of a backup: the request it was made for, what it found.
std::string manifestJson(const Request& request, const Result& result);

} // namespace corvane::backup
