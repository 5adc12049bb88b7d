// SPDX-License-Identifier: GPL-3.0-or-later
// The pace of a transfer as its progress reports show it: how many bytes a
// second it moves and how long the rest will take. The window's progress bar
// and the command-line tool's both show it.
//
// The pace is measured from the first report of a transfer, so a pause before
// the data moves (an erase) does not count; it is known once a second has
// passed since then and the transfer has moved on.
#pragma once

#include <cstdint>
#include <string>

namespace corvane {

class TransferPace {
public:
    // A progress report: `done` of `total` bytes at `nowMs` on a monotonic
    // clock. A report with fewer bytes than the one before starts a new
    // transfer; a total that changes while the bytes go on (a run that adds
    // a pass) keeps the pace measured so far.
    void report(int64_t done, int64_t total, int64_t nowMs);
    // Forgets the transfer.
    void reset();

    // True once a second has passed since the first report and bytes moved.
    bool known() const;
    // Bytes per second since the first report (0 while not known).
    double bytesPerSecond() const;
    // Seconds the rest takes at that pace, rounded up (0 when done or not known).
    int64_t secondsLeft() const;

    // "0:27", "12:05", "1:02:07".
    static std::string clockText(int64_t seconds);
    // A rate as people read it: in MiB/s from 1 MiB/s up, else in KiB/s
    // (the front end puts the unit around the number, translated), with one
    // decimal: "512.0" KiB/s, "1.2" MiB/s.
    static bool inMebibytes(double bytesPerSecond);
    static std::string rateNumber(double bytesPerSecond);

private:
    static constexpr int64_t kSettleMs = 1000;

    bool started_ = false;
    int64_t total_ = 0;
    int64_t firstDone_ = 0;
    int64_t firstMs_ = 0;
    int64_t done_ = 0;
    int64_t nowMs_ = 0;
};

} // namespace corvane
