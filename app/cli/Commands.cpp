#include "app/cli/Commands.h"

#include "app/cli/BoardCommands.h"
#include "app/cli/Json.h"
#include "app/cli/Output.h"
#include "app/cli/Photos.h"
#include "cart/ClockBlock.h"
#include "cart/Controllers.h"
#include "cart/Identify.h"
#include "cart/Logos.h"
#include "device/BoardLock.h"
#include "device/CartOps.h"
#include "device/Link.h"
#include "device/Platform.h"
#include "ops/OperationRun.h"
#include "ops/Vault.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace corvane::cli {

namespace {

namespace fs = std::filesystem;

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
    Handle openOutput(const std::string& p, int64_t size, std::string* error) override {
        return inner_.openOutput(p, size, error);
    }
    bool closeOutput(Handle h, bool keep, std::string* error) override {
        return inner_.closeOutput(h, keep, error);
    }
    Handle lockBoard(const std::string& key) override { return inner_.lockBoard(key); }
    void unlockBoard(Handle lock) override { inner_.unlockBoard(lock); }

private:
    Platform& inner_;
    std::string dir_;
};

// The operation run with its lines and progress on the terminal.
class CliRun final : public OperationRun {
public:
    CliRun(RunLog& log, Progress& progress) : log_(log), progress_(progress) {}
    int result = -1;

    void logText(const std::string& line) override { log_.line(line); }
    void logScriptError(const std::string& piece) override { log_.scriptError(piece); }
    void progress(int32_t ile, int32_t max) override { progress_.update(ile, max); }

protected:
    void verdict(int err) override { result = err; }

private:
    RunLog& log_;
    Progress& progress_;
};

std::atomic<int>* cancelTarget = nullptr;

extern "C" void onInterrupt(int) {
    if (cancelTarget != nullptr) {
        cancelTarget->store(1);
    }
    static const char note[] = "\ncorvane-cli: stopping after the exchange with the board under"
                               " way (press Ctrl+C again to quit at once)\n";
#ifdef _WIN32
    [[maybe_unused]] const auto n = _write(2, note, sizeof note - 1);
#else
    [[maybe_unused]] const auto n = ::write(STDERR_FILENO, note, sizeof note - 1);
#endif
    std::signal(SIGINT, SIG_DFL);
}

// A GB/GBC ROM image carries the boot logo at 0x104.
bool looksLikeGbImage(const std::string& file) {
    std::ifstream in(fs::u8path(file), std::ios::binary);
    uint8_t logo[kGbLogoSize] = {};
    return in.seekg(kGbLogoOffset) &&
           in.read(reinterpret_cast<char*>(logo), sizeof logo).gcount() == sizeof logo &&
           std::memcmp(logo, kGbLogo, sizeof logo) == 0;
}

std::string crc32Text(uint32_t crc) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", crc);
    return text;
}

bool isDirectory(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(fs::u8path(path), ec);
}

std::string describe(const BoardEntry& b) {
    return driveName(b.drive) + " (" + b.label + ")";
}

// The save memory of a game the table does not know, for a save command
// whose options leave it open: what the options give, the rest from the
// ROM's save library ID. False (after saying why) when that settles nothing.
// The ROM does not tell a 512-byte EEPROM from an 8 KiB one: a save file to
// write tells it by its length, a dump takes 8 KiB.
bool saveFromScan(const Options& o, const std::optional<GbaSaveScan>& scan, int32_t& ramType,
                  int32_t& ramSize) {
    if (!scan) {
        fail("the game is not in the table, so its save memory is not known: add --scan to find"
             " it in the ROM, or give --save-kind and --save-size");
        return false;
    }
    if (scan->result != GbaSaveScan::Result::Found) {
        fail("the ROM does not settle the save memory (" + describeSaveScan(*scan) +
             "); give --save-kind and --save-size");
        return false;
    }
    const GbaSaveId& id = scan->id;
    if (o.saveKind && *o.saveKind != id.kind && !o.saveSize) {
        fail("--save-kind differs from the save memory the ROM names; give --save-size too");
        return false;
    }
    ramType = o.saveKind.value_or(id.kind);
    if (o.saveSize) {
        ramSize = *o.saveSize;
    } else if (id.sizeKnown || o.command != Command::WriteSave) {
        ramSize = id.size;
    } else {
        const int64_t length = fileSize(o.file);
        if (length != 0x200 && length != 0x2000) {
            fail("the ROM does not tell a 512-byte EEPROM from an 8 KiB one, and " + o.file +
                 " is neither size; give --save-size");
            return false;
        }
        ramSize = static_cast<int32_t>(length);
    }
    return true;
}

// Every copy in the vault, a line each: title, time, size, path.
int listVault() {
    const std::vector<vault::Copy> copies = vault::list(vault::defaultRoot());
    std::vector<Json> list;
    for (const vault::Copy& c : copies) {
        std::printf("%s\t%s\t%lld\t%s\n", c.title.c_str(), c.time.c_str(),
                    static_cast<long long>(c.size), c.path.c_str());
        Json j;
        j.set("title", c.title).set("time", c.time).set("size", c.size).set("path", c.path);
        list.push_back(j);
    }
    jsonResult().set("copies", list);
    if (copies.empty()) {
        std::fprintf(stderr, "corvane-cli: the vault holds no copies yet (%s)\n",
                     vault::defaultRoot().c_str());
    }
    return 0;
}

int runBoardCommand(const Options& o, bool restore);

} // namespace

int runCommand(const Options& o) {
    switch (o.command) {
    case Command::List:
        return listBoards(o);
    case Command::VaultList:
        return listVault();
    case Command::VaultRestore: {
        Options write = o;
        write.command = Command::WriteSave;
        return runBoardCommand(write, true);
    }
    case Command::Photos:
        return writePhotos(o.file, o.folder, o.force, o.quiet);
    default:
        return runBoardCommand(o, false);
    }
}

namespace {

int runBoardCommand(const Options& o, bool restore) {
    const bool writing = o.command == Command::WriteSave || o.command == Command::Flash ||
                         o.command == Command::UpdateFirmware;

    // The board: the one named, or the only one attached. With several, a
    // read uses the first and says so; a write must be told which.
    std::string drive = o.drive;
    if (drive.empty()) {
        const std::vector<BoardEntry> boards = findBoards();
        if (boards.empty()) {
            fail("no dump board found (is it plugged in and mounted?)");
            return 1;
        }
        if (boards.size() > 1) {
            std::string list;
            for (const BoardEntry& b : boards) {
                list += "\n  " + describe(b);
            }
            if (writing) {
                fail("more than one board is attached; give --drive to say which one to write"
                     " to:" +
                     list);
                return 1;
            }
            std::fprintf(stderr,
                         "corvane-cli: more than one board is attached; using the first,"
                         " %s (give --drive to use another):%s\n",
                         describe(boards[0]).c_str(), list.c_str());
        }
        drive = boards[0].drive;
    } else if (!isDirectory(nativePlatform().filePath(drive, ""))) {
        fail("cannot find " + driveName(drive));
        return 1;
    }
    // From here on every scan finds exactly this board.
    PinnedDrive pinned(nativePlatform(), drive);
    setPlatform(&pinned);
    struct UnpinAtTheEnd {
        ~UnpinAtTheEnd() { setPlatform(nullptr); }
    } unpin;

    // One program at a time: the lock is held until the command ends.
    const BoardLock lock(drive);
    if (!lock.held()) {
        fail("the board at " + driveName(drive) +
             " is in use by another program; try again when it has"
             " finished");
        return 1;
    }

    if (o.command == Command::UpdateFirmware) {
        return updateFirmware(o);
    }

    // What is attached, as the Info command sees it.
    const CartridgeReport report = identifyCartridge();
    if (report.outcome == CartridgeReport::Outcome::NoBoard) {
        fail("no dump board at " + driveName(drive));
        return 1;
    }
    using Outcome = CartridgeReport::Outcome;
    const bool gbHeader = report.outcome == Outcome::Gb;
    const bool gbaHeader = report.outcome == Outcome::Gba || report.outcome == Outcome::GbaUnknown;
    const bool unknownGba = report.outcome == Outcome::GbaUnknown;
    const bool save = o.command == Command::DumpSave || o.command == Command::WriteSave;

    // The save library's ID from the whole ROM, read on demand: for info,
    // and for a save of a game the table does not know when the options
    // leave its save memory open.
    std::optional<GbaSaveScan> scan;
    if (o.scan && gbaHeader &&
        (o.command == Command::Info || (save && unknownGba && !(o.saveKind && o.saveSize)))) {
        const int32_t size =
            o.romSize.value_or(unknownGba ? report.romProbe.romSize : report.gba.romSize);
        Progress progress(o.quiet);
        GbaSaveScan found;
        const bool read = scanGbaSaveId(
            size, found, [&](int32_t done, int32_t total) { progress.update(done, total); });
        progress.clear();
        if (!read) {
            fail("the ROM could not be read to look for the save library's ID");
            return 1;
        }
        scan = found;
    }
    if (!o.quiet || o.command == Command::Info) {
        printReport(report, scan ? &*scan : nullptr);
    }
    if (o.command == Command::Info) {
        reportJson(report);
    }
    if (!report.connectionStable) {
        fail("warning: the cartridge's header read differently twice: the connection is"
             " unstable; clean the contacts and try again");
    }
    if (!reportUsable(report)) {
        return 1;
    }
    if (o.command == Command::Info) {
        if (report.outcome == CartridgeReport::Outcome::Unrecognised) {
            fail("no cartridge recognised");
            return 1;
        }
        return 0;
    }

    // The settings: the options where given, else what the header says. A
    // flash cartridge may be blank (no header at all): it is a GB/GBC one
    // with an MBC5-compatible controller unless said otherwise.
    const bool flash = o.command == Command::Flash;
    const int system = o.system ? *o.system : gbaHeader ? 1 : gbHeader ? 0 : flash ? 0 : -1;
    if (system < 0) {
        fail("the cartridge could not be identified; give --system and the sizes to go on");
        return 1;
    }

    int32_t romSize = 0;
    int32_t ramSize = 0;
    int32_t ramType = 0;
    ClockKind clock = ClockKind::None;
    std::string script;
    if (o.rtc && system != 0) {
        fail("--rtc is for GB/GBC cartridges with a clock (MBC3, MBC30, HuC-3)");
        return 1;
    }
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
        // A controller with save memory of its own has one of its sizes,
        // whatever the header's size code says (the header decoder knows this
        // too; here it matters when --mbc names another controller).
        if (!o.saveSize && row->ownSave != 0 && ramSize != row->ownSave &&
            ramSize != row->ownSaveAlt) {
            ramSize = row->ownSave;
        }
        if (o.rtc) {
            if (row->clock == ClockKind::None) {
                fail(std::string("--rtc: a ") + row->name +
                     " cartridge has no clock (MBC3, MBC30 and HuC-3 ones may)");
                return 1;
            }
            if (gbHeader && !report.gb.clock && !o.controller) {
                fail("--rtc: the cartridge's header names no clock (" + report.gb.typeName +
                     "); give --mbc to go on all the same");
                return 1;
            }
            clock = row->clock;
        }
    } else {
        script = kGbaScript;
        romSize = o.romSize.value_or(report.outcome == Outcome::Gba ? report.gba.romSize
                                     : unknownGba                   ? report.romProbe.romSize
                                                                    : 0);
        ramSize = o.saveSize.value_or(report.outcome == Outcome::Gba ? report.gba.ramSize : 0);
        ramType = o.saveKind.value_or(report.outcome == Outcome::Gba ? report.gba.ramType : -1);
        if (o.command == Command::Flash) {
            fail("programming GBA flash cartridges is not supported");
            return 1;
        }
        if (save && unknownGba && !(o.saveKind && o.saveSize) &&
            !saveFromScan(o, scan, ramType, ramSize)) {
            return 1;
        }
        // The kind decides which commands reach the save chip; a guess could
        // read a mirrored save or erase one.
        if (save && ramType < 0) {
            fail("the save kind of this cartridge is not known; give --save-kind (sram, flash or"
                 " eeprom) and --save-size");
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

    const std::string mapper =
        o.mapperDir.empty() ? executableDirectory() + "/" + kMapperDir : o.mapperDir;
    const std::string scriptPath = mapper + "/" + script;
    std::error_code ec;
    if (!fs::is_regular_file(fs::u8path(scriptPath), ec)) {
        fail("cartridge script not found: " + scriptPath);
        return 1;
    }
    if (writing) {
        const int64_t size = fileSize(o.file);
        if (size < 0) {
            fail("cannot read " + o.file);
            return 1;
        }
        if (flash && !o.force && !looksLikeGbImage(o.file)) {
            fail(o.file + " is not a GB/GBC ROM image (no boot logo at 0x104); give --force to"
                          " flash it anyway");
            return 1;
        }
        if (save && size < ramSize) {
            fail(o.file + " holds " + std::to_string(size) + " bytes, less than the " +
                 std::to_string(ramSize) + "-byte save");
            return 1;
        }
        if (save && clock != ClockKind::None && !isClockBlockSize(clock, size - ramSize)) {
            fail(o.file + " holds " + std::to_string(size) + " bytes: not the " +
                 std::to_string(ramSize) + "-byte save followed by the " +
                 std::to_string(clockBlockBytes(clock)) + "-byte clock block");
            return 1;
        }
        // A copy goes back into the cartridge it was taken from.
        if (restore) {
            const std::string of = vault::titleOf(vault::defaultRoot(), o.file);
            const std::string here = vault::folderName(vault::vaultTitle(report.identity));
            if (of.empty()) {
                fail(o.file + " is not a copy in the vault (" + vault::defaultRoot() +
                     "); use write-save for other files");
                return 1;
            }
            if (of != here && !o.force) {
                fail(o.file + " is a copy of " + of + ", and the cartridge is " + here +
                     "; give --force to write it anyway");
                return 1;
            }
        }
    }

    Progress progress(o.quiet);
    RunLog log(o.quiet, progress);
    CliRun run(log, progress);
    run.userFile = o.file;
    run.scriptFilePath = scriptPath;
    run.romSize = romSize;
    run.ramSize = ramSize;
    run.ramType = ramType;
    run.clock = clock;
    // The run checks that the cartridge is still the one identified, unless
    // the system was forced against what its header says.
    if (!o.system || *o.system == report.identity.system) {
        run.expectedCartridge = report.identity;
    }
    run.verifyAfterWrite = writing && o.verify;
    run.readTwice = o.twice;
    switch (o.command) {
    case Command::DumpRom:
        run.operation = system ? kGbaReadRom : kGbReadRom;
        break;
    case Command::DumpSave:
        run.operation = system ? kGbaReadSave : kGbReadSave;
        break;
    case Command::WriteSave:
        run.operation = system ? kGbaWriteSave : kGbWriteSave;
        break;
    case Command::Flash:
    case Command::Info:
    case Command::List:
    case Command::UpdateFirmware:
    case Command::VaultList:
    case Command::VaultRestore:
    case Command::Photos:
        run.operation = kGbWriteRom;
        break;
    }
    if (o.command == Command::Flash) {
        if (selectGbMode() <= 0) {
            fail("the board did not take the mode selection (is it still attached?)");
            return 1;
        }
        const FlashProbe probe = probeGbFlash();
        run.flash16Bit = probe.wide16 ? 1 : 0;
        if (!o.quiet) {
            std::printf("Flash chip: %s wide%s\n", probe.wide16 ? "16 bits" : "8 bits",
                        probe.sizeBytes() ? (", " + kib(probe.sizeBytes())).c_str() : "");
        }
    }

    cancelTarget = &run.cancelFlag;
    std::signal(SIGINT, onInterrupt);
    const auto started = std::chrono::steady_clock::now();
    run.execute();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::signal(SIGINT, SIG_DFL);
    cancelTarget = nullptr;
    progress.clear();

    if (run.result != 1) {
        const std::string reason = log.reason();
        fail(reason.empty() ? "the operation failed" : "the operation failed: " + reason);
        return 1;
    }
    if (!writing && !o.quiet) {
        if (run.operation == kGbaReadRom) {
            std::printf("Save (ROM): %s\n", describeSaveScan(run.saveScan).c_str());
        }
    }
    if (!writing) {
        std::printf("Wrote %s\n", o.file.c_str());
    }
    const bool rom = o.command == Command::DumpRom || o.command == Command::Flash;
    std::printf("Success: %s\n", summary(rom ? run.romSize : run.ramSize, seconds).c_str());
    const OperationRun::Outcome& r = run.outcome();
    Json& out = jsonResult();
    out.set("file", o.file);
    if (!writing) {
        out.set("size", r.size).set("crc32", crc32Text(r.crc32)).set("sha1", r.sha1);
    }
    if (o.command == Command::DumpRom) {
        bool checksHold = true;
        for (const HeaderCheck& c : r.headerChecks) {
            checksHold = checksHold && c.holds();
        }
        out.set("header_checks_ok", checksHold);
        if (r.knownDump) {
            out.set("known_dump", *r.knownDump);
        } else {
            out.setNull("known_dump");
        }
    }
    if (writing) {
        if (r.verified) {
            out.set("verified", *r.verified);
        } else {
            out.setNull("verified");
        }
    }
    if (save && writing) {
        out.set("vault", r.vaultCopy);
    }
    return 0;
}

} // namespace

} // namespace corvane::cli
