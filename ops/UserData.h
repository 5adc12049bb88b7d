// SPDX-License-Identifier: GPL-3.0-or-later
// The program's folder in the user's data folder: $XDG_DATA_HOME/corvane
// (~/.local/share/corvane without it) on Linux, %APPDATA%\corvane on
// Windows. It holds the save vault and the user's own list of known dumps.
#pragma once

#include <string>

namespace corvane {

// Empty when the system names no data folder for the user.
std::string userDataFolder();

// The user's own list of dumps they have verified, in the format of the
// built-in list (see cart/KnownDumps.h): known_dumps.tsv in the folder.
std::string userKnownDumpsFile();

} // namespace corvane
