// SPDX-License-Identifier: GPL-3.0-or-later
// The commands of corvane-cli: identify what is attached, settle the
// cartridge's settings from its header and the options, and run the
// operation through the library's operation run.
#pragma once

#include "app/cli/Options.h"

namespace corvane::cli {

// Carries out the command; the process's exit status (0 success, 1 failure).
int runCommand(const Options& o);

} // namespace corvane::cli
