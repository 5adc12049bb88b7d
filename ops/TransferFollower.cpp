// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/TransferFollower.h"

#include <algorithm>
#include <system_error>

namespace corvane {

TransferFollower::TransferFollower(Work work) : work_(std::move(work)) {}

bool TransferFollower::startThread() {
    if (!threaded_ && !noThread_) {
        try {
            thread_ = std::thread([this] { loop(); });
            threaded_ = true;
        } catch (const std::system_error&) {
            noThread_ = true; // the work is then done in catchUp, on the caller's thread
        }
    }
    return threaded_;
}

TransferFollower::~TransferFollower() {
    if (threaded_) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
}

void TransferFollower::arrived(size_t upTo) {
    // A transfer shorter than a step is worked on in catchUp, without a
    // thread: starting one would cost more than the work.
    if (upTo < notified_ + kStep || !startThread()) {
        return;
    }
    notified_ = upTo;
    upTo_.store(upTo);
    {
        // Taken so that the thread, if it is just about to wait, sees the
        // new value before it does.
        const std::lock_guard<std::mutex> lock(mutex_);
    }
    wake_.notify_one();
}

void TransferFollower::catchUp(size_t upTo) {
    if (!threaded_) {
        // Nothing has been handed to a thread: done_ is this thread's own.
        if (upTo > done_) {
            work_(done_, upTo);
            done_ = upTo;
        }
        return;
    }
    notified_ = std::max(notified_, upTo);
    std::unique_lock<std::mutex> lock(mutex_);
    upTo_.store(std::max(upTo_.load(), upTo));
    wake_.notify_one();
    caughtUp_.wait(lock, [&] { return done_ >= upTo; });
}

void TransferFollower::loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || upTo_.load() > done_; });
        if (stop_) {
            return;
        }
        const size_t from = done_;
        const size_t to = upTo_.load();
        lock.unlock();
        work_(from, to);
        lock.lock();
        done_ = to;
        caughtUp_.notify_all();
    }
}

} // namespace corvane
