// corvane-cli: the dump board from a terminal or a script.
//
// It runs the same steps as the window program: identify the board and the
// cartridge, then start the cartridge worker with the controller's script.
// The settings the window's panel holds come from the cartridge's header
// unless given as options. Exit status 0 only when the operation succeeded.
#include "cart/Controllers.h"
#include "cart/Identify.h"
#include "cart/KnownDumps.h"
#include "device/CartOps.h"
#include "device/FirmwareUpdate.h"
#include "device/Link.h"
#include "device/Platform.h"
#include "workers/FamicomThread.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define write _write
#define STDERR_FILENO 2
#else
#include <unistd.h>
#endif

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#ifndef CORVANE_VERSION
#define CORVANE_VERSION "3.0"
#endif

using namespace corvane;

namespace {

const char* const kUsage = R"(Usage: corvane-cli [options] COMMAND [FILE]

Commands:
  info              show the board and the cartridge in it
  dump-rom FILE     copy the cartridge's ROM to FILE
  dump-save FILE    copy the cartridge's save memory to FILE
  write-save FILE   write FILE into the cartridge's save memory
  flash FILE        program the ROM image FILE into a GB/GBC flash cartridge

Options:
  --drive DIR       use the board mounted at DIR instead of looking for it
  --system SYS      gb or gba (default: what the cartridge's header says)
  --mbc NAME        GB/GBC controller: none, mbc1, mbc2, mbc3, mbc5, mbc7, tama5
  --rom-size SIZE   ROM size in bytes; K and M suffixes accepted (e.g. 4M)
  --save-kind KIND  GBA save kind: sram, flash, eeprom
  --save-size SIZE  save size in bytes; K and M suffixes accepted (e.g. 32K)
  --mapper DIR      folder of the cartridge scripts (default: mapper beside
                    this program)
  -q, --quiet       print only errors and the result
  -h, --help        show this help
  --version         show the version

An existing output file is replaced only once the new one is complete.
Exit status: 0 success, 1 the operation failed, 2 wrong usage.
)";

enum class Command { Info, DumpRom, DumpSave, WriteSave, Flash };

struct Options {
    Command command = Command::Info;
    std::string file;
    std::string drive;
    std::optional<int> system; // 0 GB/GBC, 1 GBA
    const ControllerRow* controller = nullptr;
    std::optional<int32_t> romSize;
    std::optional<int32_t> saveKind;
    std::optional<int32_t> saveSize;
    std::string mapperDir;
    bool quiet = false;
};

void fail(const std::string& message) {
    std::fprintf(stderr, "corvane-cli: %s\n", message.c_str());
}

[[noreturn]] void usageError(const std::string& message) {
    fail(message);
    std::fprintf(stderr, "Try 'corvane-cli --help'.\n");
    std::exit(2);
}

// "4M", "32K", "512", "0x8000".
std::optional<int32_t> parseSize(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 0);
    long long scale = 1;
    const std::string suffix(end);
    if (suffix == "K" || suffix == "k" || suffix == "KiB") {
        scale = 1024;
    } else if (suffix == "M" || suffix == "m" || suffix == "MiB") {
        scale = 1024 * 1024;
    } else if (!suffix.empty()) {
        return std::nullopt;
    }
    const long long bytes = value * scale;
    if (value <= 0 || bytes > 0x7FFFFFFF) {
        return std::nullopt;
    }
    return static_cast<int32_t>(bytes);
}

Options parseArguments(const QStringList& args) {
    Options o;
    std::vector<std::string> words;
    for (int i = 1; i < args.size(); ++i) {
        const std::string a = args[i].toStdString();
        auto value = [&](const char* name) {
            if (i + 1 >= args.size()) {
                usageError(std::string(name) + " needs a value");
            }
            return args[++i].toStdString();
        };
        if (a == "-h" || a == "--help") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else if (a == "--version") {
            std::printf("corvane-cli %s\n", CORVANE_VERSION);
            std::exit(0);
        } else if (a == "-q" || a == "--quiet") {
            o.quiet = true;
        } else if (a == "--drive") {
            o.drive = value("--drive");
        } else if (a == "--system") {
            const std::string s = value("--system");
            if (s == "gb" || s == "gbc") {
                o.system = 0;
            } else if (s == "gba") {
                o.system = 1;
            } else {
                usageError("unknown system '" + s + "' (gb or gba)");
            }
        } else if (a == "--mbc") {
            const std::string s = value("--mbc");
            o.controller = controllerByKey(s);
            if (o.controller == nullptr) {
                usageError("unknown controller '" + s + "'");
            }
        } else if (a == "--rom-size" || a == "--save-size") {
            const std::string s = value(a.c_str());
            const auto size = parseSize(s);
            if (!size) {
                usageError("not a size: '" + s + "'");
            }
            (a == "--rom-size" ? o.romSize : o.saveSize) = size;
        } else if (a == "--save-kind") {
            const std::string s = value("--save-kind");
            if (s == "sram") {
                o.saveKind = 0;
            } else if (s == "flash") {
                o.saveKind = 1;
            } else if (s == "eeprom" || s == "eep") {
                o.saveKind = 2;
            } else {
                usageError("unknown save kind '" + s + "' (sram, flash or eeprom)");
            }
        } else if (a == "--mapper") {
            o.mapperDir = value("--mapper");
        } else if (a.size() > 1 && a[0] == '-') {
            usageError("unknown option '" + a + "'");
        } else {
            words.push_back(a);
        }
    }
    if (words.empty()) {
        usageError("no command given");
    }
    const std::string& c = words[0];
    if (c == "info") {
        o.command = Command::Info;
    } else if (c == "dump-rom") {
        o.command = Command::DumpRom;
    } else if (c == "dump-save") {
        o.command = Command::DumpSave;
    } else if (c == "write-save") {
        o.command = Command::WriteSave;
    } else if (c == "flash") {
        o.command = Command::Flash;
    } else {
        usageError("unknown command '" + c + "'");
    }
    const size_t wanted = o.command == Command::Info ? 1 : 2;
    if (words.size() != wanted) {
        usageError(wanted == 1 ? "'info' takes no file" : "'" + c + "' needs exactly one FILE");
    }
    if (wanted == 2) {
        o.file = words[1];
    }
    return o;
}

// The board named on the command line: the only drive there is, and taken as
// removable whatever the system says of it.
class PinnedDrive final : public Platform {
public:
    PinnedDrive(Platform& inner, std::string dir) : inner_(inner), dir_(std::move(dir)) {}
    std::vector<std::string> drives() override { return {dir_}; }
    bool isRemovable(const std::string& d) override { return d == dir_; }
    std::string volumeLabel(const std::string& d) override { return inner_.volumeLabel(d); }
    std::string filePath(const std::string& d, const std::string& n) const override {
        return inner_.filePath(d, n);
    }
    Handle open(const std::string& p, OpenMode m) override { return inner_.open(p, m); }
    bool seek(Handle h, uint32_t o) override { return inner_.seek(h, o); }
    int64_t read(Handle h, void* d, uint32_t n) override { return inner_.read(h, d, n); }
    int64_t write(Handle h, const void* s, uint32_t n) override { return inner_.write(h, s, n); }
    void close(Handle h) override { inner_.close(h); }
    int64_t fileSize(const std::string& p) override { return inner_.fileSize(p); }
    bool replaceFile(const std::string& f, const std::string& t) override {
        return inner_.replaceFile(f, t);
    }
    bool removeFile(const std::string& p) override { return inner_.removeFile(p); }

private:
    Platform& inner_;
    std::string dir_;
};

std::string kib(int64_t bytes) {
    if (bytes < 1024 || bytes % 1024 != 0) {
        return std::to_string(bytes) + " B";
    }
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0) {
        return std::to_string(bytes / (1024 * 1024)) + " MiB";
    }
    return std::to_string(bytes / 1024) + " KiB";
}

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

// False, with the reason on standard error, when the board could not be
// asked about its cartridge.
bool reportUsable(const CartridgeReport& r) {
    using Outcome = CartridgeReport::Outcome;
    switch (r.outcome) {
    case Outcome::NoBoard:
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

// What the report says, as lines for the terminal.
void printReport(const CartridgeReport& r) {
    using Outcome = CartridgeReport::Outcome;
    std::printf("Board:      %s (firmware %s)\n", r.volumeLabel.c_str(), r.firmware.c_str());
    switch (r.outcome) {
    case Outcome::NoBoard:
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
        std::printf("Cartridge:  GBA (game not in the table: give --rom-size, --save-kind and"
                    " --save-size)\n");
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
        return;
    }
}

// Progress on a terminal: a bar with speed and time left, redrawn in place.
// Elsewhere: a plain line at every tenth.
class Progress {
public:
    Progress(bool quiet) : quiet_(quiet), tty_(isatty(STDERR_FILENO) != 0) {}

    void update(int ile, int max) {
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

    // Takes the bar off the line before other output.
    void clear() {
        if (drawn_) {
            std::fprintf(stderr, "\r%*s\r", 70, "");
            drawn_ = false;
        }
    }

private:
    bool quiet_;
    bool tty_;
    bool started_ = false;
    bool drawn_ = false;
    int lastTenth_ = 0;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastDraw_;
};

std::atomic<int>* cancelTarget = nullptr;

extern "C" void onInterrupt(int) {
    if (cancelTarget != nullptr) {
        cancelTarget->store(1);
    }
    static const char note[] = "\ncorvane-cli: stopping at the next safe point (press Ctrl+C "
                               "again to quit at once)\n";
    [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, note, sizeof note - 1);
    std::signal(SIGINT, SIG_DFL);
}

bool directoryWritable(const std::string& file) {
    const QFileInfo dir(QFileInfo(QString::fromLocal8Bit(file.c_str())).absolutePath());
    return dir.isDir() && dir.isWritable();
}

// The file written, its size and the checksums dump lists identify dumps by;
// for a ROM, whether it is a known good dump.
void printChecksums(const std::string& file, bool rom) {
    QFile f(QString::fromLocal8Bit(file.c_str()));
    if (!f.open(QIODevice::ReadOnly)) {
        return;
    }
    const QByteArray data = f.readAll();
    const uint32_t crc = fwupdate::crc32(reinterpret_cast<const uint8_t*>(data.constData()),
                                         static_cast<size_t>(data.size()));
    const QByteArray sha1 = QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex();
    std::printf("Wrote %s (%lld bytes)\n", file.c_str(), static_cast<long long>(data.size()));
    std::printf("CRC-32: %08x\n", crc);
    std::printf("SHA-1:  %s\n", sha1.constData());
    if (!rom) {
        return;
    }
    if (const auto known = findKnownDump(sha1.toStdString())) {
        std::printf("Verified: a known good dump of %s [%s]\n", known->title.c_str(),
                    known->system.c_str());
    } else {
        std::printf("Not in the known dump lists: a cartridge they do not know, or a dump gone"
                    " wrong (clean the contacts and dump again to compare)\n");
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const Options o = parseArguments(QCoreApplication::arguments());

    std::unique_ptr<PinnedDrive> pinned;
    if (!o.drive.empty()) {
        if (!QFileInfo(QString::fromLocal8Bit(o.drive.c_str())).isDir()) {
            fail("no such folder: " + o.drive);
            return 1;
        }
        pinned = std::make_unique<PinnedDrive>(nativePlatform(), o.drive);
        setPlatform(pinned.get());
    }

    // What is attached, as the Info command sees it.
    const CartridgeReport report = identifyCartridge();
    if (report.outcome == CartridgeReport::Outcome::NoBoard) {
        fail(o.drive.empty() ? "no dump board found (is it plugged in and mounted?)"
                             : "no dump board at " + o.drive);
        return 1;
    }
    if (!o.quiet || o.command == Command::Info) {
        printReport(report);
    }
    if (!reportUsable(report)) {
        return 1;
    }
    if (o.command == Command::Info) {
        return 0;
    }
    using Outcome = CartridgeReport::Outcome;
    const bool gbHeader = report.outcome == Outcome::Gb;
    const bool gbaHeader = report.outcome == Outcome::Gba || report.outcome == Outcome::GbaUnknown;

    // The settings: the options where given, else what the header says. A
    // flash cartridge may be blank (no header at all): it is a GB/GBC one
    // with an MBC5-compatible controller unless said otherwise.
    const bool flash = o.command == Command::Flash;
    const int system = o.system ? *o.system : gbaHeader ? 1 : gbHeader ? 0 : flash ? 0 : -1;
    if (system < 0) {
        fail("the cartridge could not be identified; give --system and the sizes to go on");
        return 1;
    }
    const bool writing = o.command == Command::WriteSave || o.command == Command::Flash;
    const bool save = o.command == Command::DumpSave || o.command == Command::WriteSave;

    int32_t romSize = 0;
    int32_t ramSize = 0;
    int32_t ramType = 0;
    std::string script;
    if (system == 0) {
        const ControllerRow* row = o.controller ? o.controller
                                                : controllerByValue(gbHeader ? report.gb.mbcRow
                                                                    : flash  ? 4
                                                                             : -1);
        if (row == nullptr) {
            fail("no controller known for this cartridge; give --mbc");
            return 1;
        }
        script = row->script;
        romSize = o.romSize.value_or(gbHeader ? report.gb.romSize : 0);
        ramSize = o.saveSize.value_or(gbHeader ? report.gb.ramSize : 0);
        // Controllers whose save memory the header's size code does not describe.
        if (!o.saveSize && ramSize == 0) {
            ramSize = row->value == 2 ? 512 : row->value == 5 ? 256 : row->value == 6 ? 32 : 0;
        }
    } else {
        script = kGbaScript;
        romSize = o.romSize.value_or(report.outcome == Outcome::Gba ? report.gba.romSize : 0);
        ramSize = o.saveSize.value_or(report.outcome == Outcome::Gba ? report.gba.ramSize : 0);
        ramType = o.saveKind.value_or(report.outcome == Outcome::Gba ? report.gba.ramType : 0);
        if (o.command == Command::Flash) {
            fail("programming GBA flash cartridges is not supported");
            return 1;
        }
    }
    if (o.command == Command::DumpRom && romSize <= 0) {
        fail("the ROM size is not known; give --rom-size");
        return 1;
    }
    if (save && ramSize <= 0) {
        fail("the cartridge has no save memory that the program knows of; give --save-size"
             " (and --save-kind for GBA) to go on");
        return 1;
    }

    const QString mapper = o.mapperDir.empty()
                               ? QCoreApplication::applicationDirPath() + "/" + kMapperDir
                               : QString::fromLocal8Bit(o.mapperDir.c_str());
    const QString scriptPath = mapper + "/" + QString::fromLatin1(script.c_str());
    if (!QFileInfo(scriptPath).isFile()) {
        fail("cartridge script not found: " + scriptPath.toStdString());
        return 1;
    }
    if (writing) {
        const int64_t size = fileSize(o.file);
        if (size < 0) {
            fail("cannot read " + o.file);
            return 1;
        }
        if (save && size < ramSize) {
            fail(o.file + " holds " + std::to_string(size) + " bytes, less than the " +
                 std::to_string(ramSize) + "-byte save");
            return 1;
        }
    } else if (!directoryWritable(o.file)) {
        fail("cannot write into the folder of " + o.file);
        return 1;
    }

    FamicomThread worker;
    worker.fileName = QString::fromLocal8Bit(o.file.c_str());
    worker.scriptPath = scriptPath;
    worker.romSize = romSize;
    worker.ramSize = ramSize;
    worker.ramType = ramType;
    switch (o.command) {
    case Command::DumpRom:
        worker.operation = system ? kGbaReadRom : kGbReadRom;
        break;
    case Command::DumpSave:
        worker.operation = system ? kGbaReadSave : kGbReadSave;
        break;
    case Command::WriteSave:
        worker.operation = system ? kGbaWriteSave : kGbWriteSave;
        break;
    case Command::Flash:
    case Command::Info:
        worker.operation = kGbWriteRom;
        break;
    }
    if (o.command == Command::Flash) {
        if (selectGbMode() <= 0) {
            fail("the board did not take the mode selection (is it still attached?)");
            return 1;
        }
        const FlashProbe probe = probeGbFlash();
        worker.flash16Bit = probe.wide16 ? 1 : 0;
        if (!o.quiet) {
            std::printf("Flash chip: %s wide%s\n", probe.wide16 ? "16 bits" : "8 bits",
                        probe.sizeBytes() ? (", " + kib(probe.sizeBytes())).c_str() : "");
        }
    }

    Progress progress(o.quiet);
    int verdict = -1;
    QObject::connect(
        &worker, &FamicomThread::log, &worker,
        [&](const QString& line) {
            if (o.quiet) {
                return;
            }
            progress.clear();
            QString text = line;
            while (text.endsWith('\n') || text.endsWith('\r')) {
                text.chop(1);
            }
            std::printf("%s\n", text.toLocal8Bit().constData());
            std::fflush(stdout);
        },
        Qt::DirectConnection);
    QObject::connect(
        &worker, &FamicomThread::set_progress, &worker,
        [&](int ile, int max) { progress.update(ile, max); }, Qt::DirectConnection);
    QObject::connect(
        &worker, &FamicomThread::error, &worker, [&](int err) { verdict = err; },
        Qt::DirectConnection);

    cancelTarget = &worker.cancelFlag;
    std::signal(SIGINT, onInterrupt);
    worker.run(); // on this thread: the worker reports through direct calls
    std::signal(SIGINT, SIG_DFL);
    cancelTarget = nullptr;
    progress.clear();

    if (verdict != 1) {
        fail("the operation failed; the lines above tell where");
        return 1;
    }
    if (!writing && !o.quiet) {
        printChecksums(o.file, o.command == Command::DumpRom);
    }
    std::printf("Success.\n");
    return 0;
}
