// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/vboard/InProcBoard.h"

#include "device/Commands.h"

namespace corvane::vboard {

void attachBoard(test::FakePlatform& fake, char letter, BoardModel& board,
                 const std::string& label) {
    test::FakePlatform::Drive& drive = fake.addDrive(letter, true, label);
    drive.files.clear();

    test::FakePlatform::File& command = drive.files[kCommandFile];
    command.onWrite = [&board](const uint8_t* src, uint32_t length) -> int64_t {
        return board.writeCommand(src, length) ? static_cast<int64_t>(length) : -1;
    };
    command.onRead = [&board](uint32_t offset, uint8_t* dst, uint32_t length) -> int64_t {
        return board.readFile(BoardFile::Command, offset, dst, length);
    };

    const BoardFile answers[] = {BoardFile::Info, BoardFile::Data};
    for (BoardFile which : answers) {
        test::FakePlatform::File& f = drive.files[BoardModel::fileName(which)];
        f.data.clear();
        f.onRead = [&board, which](uint32_t offset, uint8_t* dst, uint32_t length) -> int64_t {
            return board.readFile(which, offset, dst, length);
        };
        f.onWrite = [](const uint8_t*, uint32_t) -> int64_t { return -1; };
    }

    // A vanished board: its files can no longer be opened. The drive itself
    // stays (it cannot be removed from inside a file operation); the scan
    // then finds no board on it.
    board.setVanishHandler([&fake, letter] {
        if (test::FakePlatform::Drive* d = fake.drive(letter)) {
            for (auto& entry : d->files) {
                entry.second.failOpen = true;
                entry.second.failRead = true;
                entry.second.failWrite = true;
            }
        }
    });
    if (!board.present()) {
        for (auto& entry : drive.files) {
            entry.second.failOpen = true;
        }
    }
}

void detachBoard(test::FakePlatform& fake, char letter) {
    fake.removeDrive(letter);
}

} // namespace corvane::vboard
