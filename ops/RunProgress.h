// SPDX-License-Identifier: GPL-3.0-or-later
// The progress of a run of several passes over a cartridge as one transfer:
// a save read twice, a ROM read twice, the ROM scanned and then the save
// read, the save kept before a write and the write read back. The front end
// sees one total for the whole run, and every pass's reports placed after
// the passes before it, so that its bar goes once from 0 to 100% and the
// speed and time left it shows are the whole run's.
//
// The run plans its bytes when it starts; each pass begins where the one
// before it was planned to end and reports within itself. A pass decided on
// the way (a ROM read again because a header check did not hold) adds its
// bytes to the total then: what was done stays done. The reports never go
// back, and the last one of a completed run is the total.
#pragma once

#include <cstdint>
#include <functional>

namespace corvane {

class RunProgress {
public:
    // A report of the whole run: `done` of `total` bytes (in coarser units
    // should a run ever pass 2 GiB).
    using Sink = std::function<void(int32_t done, int32_t total)>;
    explicit RunProgress(Sink sink) : sink_(std::move(sink)) {}

    // A new run of `bytes`, nothing done.
    void start(int64_t bytes);
    // What is still to come after the passes begun so far is `bytes` (the
    // run knows its own passes once an earlier step has begun the run): the
    // total becomes their end plus `bytes`.
    void planRest(int64_t bytes);
    // A pass of `bytes`: report() places its reports after the passes before
    // it. A pass beyond the plan adds to the total.
    void beginPass(int64_t bytes);
    // How far the pass is: `done` of `of`, in whatever the pass counts (it is
    // scaled to the pass's bytes; a report past the end counts as the end).
    void report(int64_t done, int64_t of);
    // How far a pass that is itself a run of several passes is: `done` of its
    // `total` bytes, a total that may grow on the way (and the run's with it).
    void reportRun(int64_t done, int64_t total);
    // The run completed: the total done.
    void complete();

    int64_t done() const { return done_; }
    int64_t total() const { return total_; }

private:
    void show(int64_t done);

    Sink sink_;
    int64_t total_ = 0;
    int64_t passStart_ = 0;
    int64_t passBytes_ = 0;
    int64_t done_ = 0;
    int64_t shownDone_ = -1;
    int64_t shownTotal_ = -1;
};

} // namespace corvane
