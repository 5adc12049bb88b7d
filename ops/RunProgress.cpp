// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/RunProgress.h"

#include <algorithm>
#include <cstdint>

namespace corvane {

void RunProgress::start(int64_t bytes) {
    total_ = std::max<int64_t>(bytes, 0);
    passStart_ = 0;
    passBytes_ = 0;
    done_ = 0;
    shownDone_ = -1;
    shownTotal_ = -1;
}

void RunProgress::planRest(int64_t bytes) {
    total_ = passStart_ + passBytes_ + std::max<int64_t>(bytes, 0);
}

void RunProgress::beginPass(int64_t bytes) {
    passStart_ += passBytes_;
    passBytes_ = std::max<int64_t>(bytes, 0);
    total_ = std::max(total_, passStart_ + passBytes_);
}

void RunProgress::report(int64_t done, int64_t of) {
    if (of <= 0) {
        return;
    }
    const int64_t within = std::clamp<int64_t>(done, 0, of);
    // Exact in 64 bits: a pass is never near 2^31 bytes.
    show(passStart_ + within * passBytes_ / of);
}

void RunProgress::reportRun(int64_t done, int64_t total) {
    // What the pass adds on the way comes on top of the passes after it.
    if (total > passBytes_) {
        total_ += total - passBytes_;
        passBytes_ = total;
    }
    show(passStart_ + std::clamp<int64_t>(done, 0, passBytes_));
}

void RunProgress::complete() {
    show(total_);
}

void RunProgress::show(int64_t done) {
    done_ = std::max(done_, std::min(done, total_));
    // A report that tells nothing new (the end of the last pass, then the
    // run's completion) is not repeated.
    if (sink_ && total_ > 0 && (done_ != shownDone_ || total_ != shownTotal_)) {
        shownDone_ = done_;
        shownTotal_ = total_;
        // A run fits in 31 bits (the most is a 32 MiB ROM read twice); a
        // larger one would show in coarser steps.
        const int64_t unit = total_ / INT32_MAX + 1;
        sink_(static_cast<int32_t>(done_ / unit), static_cast<int32_t>(total_ / unit));
    }
}

} // namespace corvane
