// SPDX-License-Identifier: GPL-3.0-or-later
// Work on a transfer's bytes while the transfer goes on: checksums and
// comparisons that would otherwise start after the last byte run on a thread
// of their own, a stretch of bytes at a time, while the reading thread waits
// for the board. The board's reads fill the buffer strictly in order, so the
// bytes before the point reported are in place and nobody writes them again.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>

namespace corvane {

class TransferFollower {
public:
    // Called for [from, to), the stretches in order and without gaps from 0,
    // on the follower's thread (started once a step of bytes has arrived),
    // or in catchUp for a transfer shorter than that.
    using Work = std::function<void(size_t from, size_t to)>;

    explicit TransferFollower(Work work);
    // Stops the thread; the bytes not yet worked on are left.
    ~TransferFollower();
    TransferFollower(const TransferFollower&) = delete;
    TransferFollower& operator=(const TransferFollower&) = delete;

    // From the reading thread: the bytes before `upTo` are in place. Cheap:
    // the thread is woken once per kStep bytes.
    void arrived(size_t upTo);
    // The bytes before `upTo` are in place (whatever the reports said); waits
    // until the work has been done on all of them.
    void catchUp(size_t upTo);

    // How many bytes arrive before the thread is woken again: large enough
    // that a wake-up costs nothing next to the work, small enough that
    // little is left for after the last byte.
    static constexpr size_t kStep = 64 * 1024;

private:
    bool startThread();
    void loop();

    Work work_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable caughtUp_;
    std::atomic<size_t> upTo_{0};
    size_t done_ = 0;     // worked on, under mutex_
    size_t notified_ = 0; // the reading thread's own
    bool stop_ = false;
    bool threaded_ = false; // the thread runs
    bool noThread_ = false; // the system would not start one
    std::thread thread_;
};

} // namespace corvane
