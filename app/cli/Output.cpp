#include "app/cli/Output.h"

#include "cart/Controllers.h"

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define STDERR_FILENO 2
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>

namespace corvane::cli {

namespace {

const char* saveKindName(int32_t kind) {
    switch (kind) {
    case 1:
        return "FLASH";
    case 2:
        return "EEPROM";
    default:
        return "SRAM";
    }
}

std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X", value);
    return text;
}

std::string idAt(const GbaSaveId& id) {
    return "\"" + id.id + "\" at " + hex(id.offset);
}

// Where the ROM size of a cartridge not in the table came from.
std::string probeSource(const GbaRomSizeProbe& probe) {
    switch (probe.end) {
    case GbaRomSizeProbe::End::OpenBus:
        return "cartridge bus: open bus past the end";
    case GbaRomSizeProbe::End::Mirror:
        return "cartridge bus: the ROM repeats past the end";
    case GbaRomSizeProbe::End::Full:
        return "cartridge bus: ROM up to the top of the address space";
    case GbaRomSizeProbe::End::ReadFailed:
        break;
    }
    return "cartridge bus: not read";
}

} // namespace

std::string describeSaveScan(const GbaSaveScan& scan) {
    switch (scan.result) {
    case GbaSaveScan::Result::None:
        return "none found (ROM: no save library ID; a game without a save, or one that drives"
               " its save chip with its own code)";
    case GbaSaveScan::Result::Conflict:
        return "not settled (ROM: IDs of two save memories, " + idAt(scan.id) + " and " +
               idAt(scan.other) + "; give --save-kind and --save-size)";
    case GbaSaveScan::Result::Found:
        break;
    }
    std::string text = std::string(saveKindName(scan.id.kind)) + ", " + kib(scan.id.size) +
                       " (ROM: save library ID " + idAt(scan.id);
    if (!scan.id.sizeKnown) {
        text +=
            "; the ROM does not tell a 512-byte EEPROM from an 8 KiB one: " + kib(scan.id.size) +
            " taken, give --save-size 512 for the smaller";
    }
    return text + ")";
}

void fail(const std::string& message) {
    std::fprintf(stderr, "corvane-cli: %s\n", message.c_str());
}

std::string kib(int64_t bytes) {
    if (bytes < 1024 || bytes % 1024 != 0) {
        return std::to_string(bytes) + " B";
    }
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0) {
        return std::to_string(bytes / (1024 * 1024)) + " MiB";
    }
    return std::to_string(bytes / 1024) + " KiB";
}

bool reportUsable(const CartridgeReport& r) {
    using Outcome = CartridgeReport::Outcome;
    switch (r.outcome) {
    case Outcome::NoBoard:
        return false;
    case Outcome::BoardBusy:
        fail("the board at " + r.drive +
             " is in use by another program; try again when it has finished");
        return false;
    case Outcome::GbInitFailed:
    case Outcome::GbaInitFailed:
        fail("the board did not take the mode selection (is it still attached?)");
        return false;
    case Outcome::GbReadFailed:
    case Outcome::GbaReadFailed:
        fail("the cartridge header could not be read from the board");
        return false;
    default:
        return true;
    }
}

void printReport(const CartridgeReport& r, const GbaSaveScan* scan) {
    using Outcome = CartridgeReport::Outcome;
    std::printf("Board:      %s at %s (firmware %s)\n", r.volumeLabel.c_str(), r.drive.c_str(),
                r.firmware.c_str());
    switch (r.outcome) {
    case Outcome::NoBoard:
    case Outcome::BoardBusy:
    case Outcome::GbInitFailed:
    case Outcome::GbaInitFailed:
    case Outcome::GbReadFailed:
    case Outcome::GbaReadFailed:
        return;
    case Outcome::Unrecognised:
        std::printf("Cartridge:  none recognised (no cartridge, a dirty contact, or the wrong"
                    " voltage: 5V for GB/GBC, 3.3V for GBA)\n");
        return;
    case Outcome::Gb: {
        const ControllerRow* row = controllerByValue(r.gb.mbcRow);
        std::printf("Cartridge:  GB/GBC\n");
        std::printf("Title:      %s\n", r.gb.title.c_str());
        std::printf("Type:       %s\n", r.gb.typeName.c_str());
        std::printf("Controller: %s\n", row ? row->name : "?");
        std::printf("ROM size:   %s\n", kib(r.gb.romSize).c_str());
        std::printf("Save size:  %s\n", kib(r.gb.ramSize).c_str());
        return;
    }
    case Outcome::GbaUnknown:
        std::printf("Cartridge:  GBA, a game not in the table: what follows comes from the"
                    " cartridge itself\n");
        std::printf("Title:      %s (header)\n", r.gbaHeader.title.c_str());
        std::printf("Game code:  %s (header)\n", r.gbaHeader.gameCode.c_str());
        std::printf("Maker:      %s (header)\n", r.gbaHeader.maker.c_str());
        std::printf("ROM size:   %s (%s)\n", kib(r.romProbe.romSize).c_str(),
                    probeSource(r.romProbe).c_str());
        if (scan != nullptr) {
            std::printf("Save:       %s\n", describeSaveScan(*scan).c_str());
        } else {
            std::printf("Save:       not known yet (the ROM names it: 'info --scan' reads the"
                        " ROM to find it, and a ROM dump finds it too)\n");
        }
        return;
    case Outcome::Gba:
        std::printf("Cartridge:  GBA\n");
        std::printf("Title:      %s\n", r.gba.title.c_str());
        std::printf("Year:       %s\n", r.gba.year.c_str());
        std::printf("Publisher:  %s\n", r.gba.publisher.c_str());
        std::printf("Codes:      %s\n", r.gba.codes.c_str());
        std::printf("ROM size:   %s\n", kib(r.gba.romSize).c_str());
        std::printf("Save:       %s, %s\n", r.gba.ramSize ? saveKindName(r.gba.ramType) : "none",
                    kib(r.gba.ramSize).c_str());
        if (scan != nullptr) {
            std::printf("Save (ROM): %s\n", describeSaveScan(*scan).c_str());
        }
        return;
    }
}

Progress::Progress(bool quiet) : quiet_(quiet), tty_(isatty(STDERR_FILENO) != 0) {}

void Progress::update(int ile, int max) {
    if (quiet_ || max <= 1) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!started_) {
        started_ = true;
        start_ = now;
    }
    const double fraction = std::min(1.0, static_cast<double>(ile) / max);
    if (!tty_) {
        const int tenth = static_cast<int>(fraction * 10);
        if (tenth > lastTenth_) {
            lastTenth_ = tenth;
            std::printf("progress: %d%% (%d of %d bytes)\n", tenth * 10, ile, max);
            std::fflush(stdout);
        }
        return;
    }
    if (ile < max && now - lastDraw_ < std::chrono::milliseconds(100)) {
        return;
    }
    lastDraw_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double rate = seconds > 0 ? ile / seconds : 0;
    const int width = 30;
    const int filled = static_cast<int>(fraction * width);
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(width - filled), '.');
    char left[32] = "--:--";
    if (rate > 0 && ile < max) {
        const int remaining = static_cast<int>((max - ile) / rate);
        std::snprintf(left, sizeof left, "%d:%02d", remaining / 60, remaining % 60);
    } else if (ile >= max) {
        std::snprintf(left, sizeof left, "0:00");
    }
    std::fprintf(stderr, "\r[%s] %3d%%  %7.1f KiB/s  %s left ", bar.c_str(),
                 static_cast<int>(fraction * 100), rate / 1024, left);
    std::fflush(stderr);
    drawn_ = true;
}

void Progress::clear() {
    if (drawn_) {
        std::fprintf(stderr, "\r%*s\r", 70, "");
        drawn_ = false;
    }
}

} // namespace corvane::cli
