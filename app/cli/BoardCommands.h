// SPDX-License-Identifier: GPL-3.0-or-later
// The commands of corvane-cli about the board itself rather than a
// cartridge: listing the boards attached, and updating a board's firmware.
#pragma once

#include "app/cli/Options.h"

namespace corvane::cli {

// `list`: one line per board the drive scan finds (--drive or not): its mount
// point (Linux) or drive letter (Windows), volume label and firmware name,
// separated by tabs. Exit status 1 when there is none.
int listBoards(const Options& o);

// `update-firmware`: the window's firmware update, with the same checks and
// the same report, on the board that runCommand chose and locked. Exit
// status 0 when the board runs the carried firmware at the end.
int updateFirmware(const Options& o);

} // namespace corvane::cli
