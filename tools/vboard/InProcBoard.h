// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual board behind the in-memory platform fake, so integration tests
// reach it through the program's own link code without a file system mount.
//
//   test::FakePlatform fake;
//   test::ScopedPlatform scoped(fake);
//   vboard::BoardModel board(vboard::makeCartridge(image, {}, &err));
//   vboard::attachBoard(fake, 'F', board);
//   findBoard(); selectGbMode(); cartOps().gbCpuRead(0, buf, 0x2000);
#pragma once

#include "tests/support/FakePlatform.h"
#include "tools/vboard/BoardModel.h"

#include <string>

namespace corvane::vboard {

constexpr const char* kDefaultLabel = "VBOARD";

// Adds drive `letter` (removable, labelled `label`) whose three files are
// served by `board`: command-file writes go to writeCommand, reads of the two
// answer files to readFile. When the board vanishes, every open of its files
// fails from then on. The board must outlive the drive (or detachBoard).
void attachBoard(test::FakePlatform& fake, char letter, BoardModel& board,
                 const std::string& label = kDefaultLabel);
// Removes the drive (the board unplugged); not from inside a file operation.
void detachBoard(test::FakePlatform& fake, char letter);

} // namespace corvane::vboard
