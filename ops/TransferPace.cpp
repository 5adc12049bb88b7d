// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/TransferPace.h"

#include <cstdio>

namespace corvane {

void TransferPace::report(int64_t done, int64_t total, int64_t nowMs) {
    if (!started_ || done < done_) {
        started_ = true;
        firstDone_ = done;
        firstMs_ = nowMs;
    }
    total_ = total;
    done_ = done;
    nowMs_ = nowMs;
}

void TransferPace::reset() {
    *this = TransferPace();
}

bool TransferPace::known() const {
    return started_ && nowMs_ - firstMs_ >= kSettleMs && done_ > firstDone_;
}

double TransferPace::bytesPerSecond() const {
    if (!known()) {
        return 0;
    }
    return static_cast<double>(done_ - firstDone_) * 1000.0 /
           static_cast<double>(nowMs_ - firstMs_);
}

int64_t TransferPace::secondsLeft() const {
    const double rate = bytesPerSecond();
    if (rate <= 0 || done_ >= total_) {
        return 0;
    }
    const double left = static_cast<double>(total_ - done_) / rate;
    const auto whole = static_cast<int64_t>(left);
    return whole + (static_cast<double>(whole) < left ? 1 : 0);
}

std::string TransferPace::clockText(int64_t seconds) {
    char text[32];
    if (seconds >= 3600) {
        std::snprintf(
            text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
            static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                      static_cast<long long>(seconds % 60));
    }
    return text;
}

bool TransferPace::inMebibytes(double bytesPerSecond) {
    return bytesPerSecond >= 1024.0 * 1024.0;
}

std::string TransferPace::rateNumber(double bytesPerSecond) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f",
                  bytesPerSecond / (inMebibytes(bytesPerSecond) ? 1024.0 * 1024.0 : 1024.0));
    return text;
}

} // namespace corvane
