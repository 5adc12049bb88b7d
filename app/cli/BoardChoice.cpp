// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/BoardChoice.h"

#include "app/cli/Output.h"
#include "device/Link.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace corvane::cli {

namespace {

namespace fs = std::filesystem;

bool isDirectory(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(fs::u8path(path), ec);
}

std::string describe(const BoardEntry& b) {
    return driveName(b.drive) + " (" + b.label + ")";
}

} // namespace

std::string chooseBoard(const Options& o, bool writing) {
    // The board: the one named, or the only one attached. With several, a
    // read uses the first and says so; a write must be told which.
    std::string drive = o.drive;
    if (drive.empty()) {
        const std::vector<BoardEntry> boards = findBoards();
        if (boards.empty()) {
            fail("no dump board found (is it plugged in and mounted?)");
            return {};
        }
        if (boards.size() > 1) {
            std::string list;
            for (const BoardEntry& b : boards) {
                list += "\n  " + describe(b);
            }
            if (writing) {
                fail("more than one board is attached; give --drive to say which one to write"
                     " to:" +
                     list);
                return {};
            }
            std::fprintf(stderr,
                         "corvane-cli: more than one board is attached; using the first,"
                         " %s (give --drive to use another):%s\n",
                         describe(boards[0]).c_str(), list.c_str());
        }
        drive = boards[0].drive;
    } else if (!isDirectory(nativePlatform().filePath(drive, ""))) {
        fail("cannot find " + driveName(drive));
        return {};
    }
    return drive;
}

} // namespace corvane::cli
