// SPDX-License-Identifier: GPL-3.0-or-later
// One program at a time per board.
//
// Two programs that talk to one board at once interleave their commands and
// both read each other's answers. Every operation that talks to the board
// (Info, a transfer, a firmware update) holds this lock for its whole
// length: a lock of the operating system, keyed by the board's drive, that
// every program of ours honours (on Linux an advisory lock on a file of our
// own under /run/lock, on Windows a named mutex), released by the system when
// a program ends, even by a crash.
//
// Within one process the lock is counted: a thread that holds it may take it
// again (the command-line tool holds it for its whole command, and the
// operation run inside takes it once more). Release it on the thread that
// took it.
#pragma once

#include <string>

namespace corvane {

class BoardLock {
public:
    BoardLock() = default;
    // Takes the lock of the board at `drive` (a mount point or a drive
    // letter); held() tells whether it was taken. Never waits.
    explicit BoardLock(const std::string& drive);
    ~BoardLock();
    BoardLock(BoardLock&& other) noexcept;
    BoardLock& operator=(BoardLock&& other) noexcept;
    BoardLock(const BoardLock&) = delete;
    BoardLock& operator=(const BoardLock&) = delete;

    bool held() const { return !key_.empty(); }
    // Gives the lock back (this holder's share of it) now.
    void release();

private:
    std::string key_;
};

// The name of the lock for a drive: the same for every spelling of one
// drive ("/media/BOARD/" and "/media/BOARD", "F:" and "f:\").
std::string boardLockKey(const std::string& drive);

} // namespace corvane
