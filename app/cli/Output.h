// What corvane-cli prints: errors, the board and cartridge report, the
// progress bar, and what a dump wrote.
#pragma once

#include "cart/Identify.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace corvane::cli {

// "corvane-cli: <message>" on standard error.
void fail(const std::string& message);

// 512 B, 32 KiB, 8 MiB.
std::string kib(int64_t bytes);

// False, with the reason on standard error, when the board could not be
// asked about its cartridge.
bool reportUsable(const CartridgeReport& r);

// What the report says, as lines for the terminal. For a GBA cartridge, scan
// (when given) is what a look through its ROM found.
void printReport(const CartridgeReport& r, const GbaSaveScan* scan = nullptr);

// What a look through a GBA ROM found, and where it came from: "FLASH,
// 128 KiB (ROM: save library ID "FLASH1M_V103" at 0x0001F4)".
std::string describeSaveScan(const GbaSaveScan& scan);

// Progress on a terminal: a bar with speed and time left, redrawn in place
// on standard error. Elsewhere: a plain line at every tenth.
class Progress {
public:
    explicit Progress(bool quiet);

    void update(int ile, int max);
    // Takes the bar off the line before other output.
    void clear();

private:
    bool quiet_;
    bool tty_;
    bool started_ = false;
    bool drawn_ = false;
    int lastTenth_ = 0;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastDraw_;
};

} // namespace corvane::cli
