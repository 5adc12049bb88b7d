// SPDX-License-Identifier: GPL-3.0-or-later
// One program at a time per board.
//
// Two programs that talk to one board at once interleave their commands and
// both read each other's answers. Every operation that talks to the board
// (Info, a transfer, a firmware update) holds this lock for its whole
// length: a lock of the operating system that every program of ours honours,
// whatever user runs it, released by the system when a program ends, even by
// a crash. It is keyed by the board itself, not by the text of its path: the
// device of the file system that holds the board's information file, so that
// every path that reaches one board ("/media/B", "/media//B/.", a relative
// path, a link to the mount, a bind mount of it; "F:" or the folder a volume
// is mounted on) meets one lock.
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

    bool held() const { return !identity_.empty(); }
    // Not held because another program holds the board.
    bool inUse() const { return !held() && failure_.empty(); }
    // Not held for another reason (the board cannot be reached, the system
    // refused the lock): what failed, in the system's words. Empty otherwise.
    const std::string& failure() const { return failure_; }
    // Gives the lock back (this holder's share of it) now.
    void release();

private:
    std::string identity_;
    std::string failure_;
};

} // namespace corvane
