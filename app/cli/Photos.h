// SPDX-License-Identifier: GPL-3.0-or-later
// corvane-cli photos: the pictures of a Pocket Camera save as PNG files.
#pragma once

#include <string>

namespace corvane::cli {

// Writes every photo of the save file into folder (made when missing) as
// photo-01.png, ... in album order and says how many it wrote. Pictures
// already in the folder are kept unless replace is set: then nothing is
// written. The process's exit status (0 success, 1 failure).
int writePhotos(const std::string& saveFile, const std::string& folder, bool replace, bool quiet);

} // namespace corvane::cli
