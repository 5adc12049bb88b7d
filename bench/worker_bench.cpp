// Throughput of a cartridge dump through the program against plain reads.
//
// Dumps a 32 MiB GBA ROM and an 8 MiB MBC5 ROM from the FUSE virtual board
// (corvane-vboard, mounted in a private mount namespace) with the cartridge
// worker and its scripts, and reads the same bytes from the same mount with
// plain uncached reads (the command sectors the bytes need, written once
// each, and O_DIRECT reads of the data file). A third figure calls the
// program's board link (the access operations the natives use) directly, so
// the cost of the script host and worker shows apart from the link's. Prints
// the throughputs, the ratios (target: the program within 10% of the plain
// reads) and the worker's peak memory against the transfer size. Needs root
// and /dev/fuse; otherwise it says why and does nothing.
//
//   corvane-bench-worker [repetitions]
#include "device/CartOps.h"
#include "device/Commands.h"
#include "device/Link.h"
#include "tools/mkcart/MkCart.h"
#include "tools/vboard/PrivateMount.h"
#include "workers/FamicomThread.h"

#include <QCoreApplication>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#ifndef CORVANE_VBOARD_EXE
#error "CORVANE_VBOARD_EXE must name the corvane-vboard executable"
#endif

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

long statusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(in, line)) {
        if (line.compare(0, n, field) == 0) {
            return std::strtol(line.c_str() + n + 1, nullptr, 10);
        }
    }
    return -1;
}

void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct Sector {
    uint8_t bytes[corvane::kSectorSize * 2] = {};
    int count = 0;
    uint8_t* add(uint8_t group, uint8_t code) {
        uint8_t* s = bytes + corvane::kSectorSize * count++;
        std::memset(s, 0, corvane::kSectorSize);
        s[1] = group;
        s[2] = code;
        return s;
    }
    bool send(int fd) {
        for (int i = 0; i < count; ++i) {
            corvane::sealSector(bytes + corvane::kSectorSize * i);
        }
        const auto size = static_cast<size_t>(corvane::kSectorSize * count);
        return ::pwrite(fd, bytes, size, 0) == static_cast<ssize_t>(size);
    }
};

struct Case {
    const char* name;
    bool gba;
    uint32_t size;
    std::string image;
};

// The plain reads: the same command sectors and data-file reads a dump
// needs, straight through the file system.
bool rawDump(const std::string& mount, const Case& c, double* seconds) {
    const int cmd = ::open((mount + "/CMD.CMD").c_str(), O_WRONLY);
    const int data = ::open((mount + "/DUMP.ROM").c_str(), O_RDONLY | O_DIRECT);
    if (cmd < 0 || data < 0) {
        std::perror("open");
        return false;
    }
    Sector mode;
    mode.add(corvane::group::Board,
             c.gba ? corvane::cmd::BoardSelectGba : corvane::cmd::BoardSelectGb);
    mode.send(cmd);
    Sector init;
    init.add(c.gba ? corvane::group::Gba : corvane::group::Gb, corvane::cmd::GbInit);
    init.send(cmd);

    const size_t step = c.gba ? 0x100000 : 0x4000;
    void* raw = nullptr;
    if (::posix_memalign(&raw, 4096, step) != 0) {
        return false;
    }
    std::unique_ptr<void, decltype(&std::free)> buf(raw, &std::free);
    bool ok = true;
    const auto t0 = Clock::now();
    for (uint32_t pos = 0; pos < c.size && ok; pos += static_cast<uint32_t>(step)) {
        Sector s;
        off_t at = 0;
        if (c.gba) {
            corvane::putLe(s.add(corvane::group::Gba, corvane::cmd::GbaRomRead) +
                               corvane::kGbaAddress,
                           3, pos / 2);
            ok = s.send(cmd);
        } else if (pos != 0) {
            const uint32_t bank = pos / 0x4000;
            uint8_t* low = s.add(corvane::group::Gb, corvane::cmd::GbCpuWrite);
            corvane::putLe(low + corvane::kGbAddress, 2, 0x2000);
            low[corvane::kGbValue] = static_cast<uint8_t>(bank);
            uint8_t* high = s.add(corvane::group::Gb, corvane::cmd::GbCpuWrite);
            corvane::putLe(high + corvane::kGbAddress, 2, 0x3000);
            high[corvane::kGbValue] = static_cast<uint8_t>(bank >> 8);
            ok = s.send(cmd);
            at = 0x4000;
        }
        ok = ok && ::pread(data, buf.get(), step, at) == static_cast<ssize_t>(step);
    }
    *seconds = secondsSince(t0);
    ::close(cmd);
    ::close(data);
    return ok;
}

// The program's own board link without script host and worker: the access
// operations the script's natives call, in the same order, into one buffer of
// the whole size.
bool linkDump(const Case& c, double* seconds) {
    if (corvane::findBoard() == 0 ||
        (c.gba ? corvane::selectGbaMode() : corvane::selectGbMode()) <= 0) {
        return false;
    }
    void* raw = nullptr;
    if (::posix_memalign(&raw, 2 * 1024 * 1024, c.size) != 0) {
        return false;
    }
    std::unique_ptr<void, decltype(&std::free)> buf(raw, &std::free);
    ::madvise(raw, c.size, MADV_HUGEPAGE); // as the worker's transfer buffer
    auto* dst = static_cast<uint8_t*>(buf.get());
    const corvane::CartOps& ops = corvane::cartOps();
    bool ok = true;
    const auto t0 = Clock::now();
    if (c.gba) {
        for (uint32_t pos = 0; pos < c.size && ok; pos += 0x100000) {
            ok = ops.gbaCpuRead(pos / 2, dst + pos, 0x100000) == 0x100000;
        }
    } else {
        for (uint32_t pos = 0; pos < c.size && ok; pos += 0x4000) {
            if (pos == 0) {
                ok = ops.gbCpuRead(0, dst, 0x4000) == 0x4000;
                continue;
            }
            const int32_t bank = static_cast<int32_t>(pos / 0x4000);
            const int32_t addresses[] = {0x2000, 0x3000};
            const int32_t values[] = {bank & 0xFF, (bank >> 8) & 1};
            ok = ops.gbCpuWrite(addresses, values, 2) > 0 &&
                 ops.gbCpuRead(0x4000, dst + pos, 0x4000) == 0x4000;
        }
    }
    *seconds = secondsSince(t0);
    return ok;
}

struct ProgramResult {
    double seconds = 0;   // the whole run, scan to verdict
    double transfer = 0;  // first to last progress of the script's reads
    double setup = 0;     // start to the first progress
    double finish = 0;    // last progress to the verdict
    long peakExtraKb = 0; // peak resident size over the size before the run
    bool ok = false;
};

ProgramResult programDump(const Case& c, const std::string& out) {
    ProgramResult r;
    FamicomThread worker;
    worker.operation = c.gba ? corvane::kGbaReadRom : corvane::kGbReadRom;
    worker.scriptPath =
        QCoreApplication::applicationDirPath() + "/mapper/" + (c.gba ? "gba.nut" : "gb_mbc5.nut");
    worker.fileName = QString::fromStdString(out);
    worker.romSize = static_cast<int>(c.size);
    worker.ramSize = 0x8000;
    int verdict = -1;
    Clock::time_point first{};
    Clock::time_point last{};
    QObject::connect(&worker, &FamicomThread::set_progress, [&](int ile, int max) {
        if (!(ile == 1 && max == 1)) {
            if (first == Clock::time_point{}) {
                first = Clock::now();
            }
            last = Clock::now();
        }
    });
    QObject::connect(&worker, &FamicomThread::log, [](const QString& line) {
        std::fprintf(stderr, "  | %s\n", qPrintable(line));
    });
    QObject::connect(&worker, &FamicomThread::error, [&](int err) { verdict = err; });

    resetPeak();
    const long before = statusKb("VmRSS:");
    const auto t0 = Clock::now();
    worker.run();
    r.seconds = secondsSince(t0);
    r.peakExtraKb = statusKb("VmHWM:") - before;
    r.transfer = std::chrono::duration<double>(last - first).count();
    r.setup = std::chrono::duration<double>(first - t0).count();
    r.finish = std::chrono::duration<double>(Clock::now() - last).count();
    std::fprintf(stderr, "  setup %.1f ms, transfer %.1f ms, finish %.1f ms\n", r.setup * 1e3,
                 r.transfer * 1e3, r.finish * 1e3);
    r.ok = verdict == 1;
    return r;
}

bool sameFile(const std::string& a, const std::string& b) {
    std::ifstream fa(a, std::ios::binary);
    std::ifstream fb(b, std::ios::binary);
    return std::equal(std::istreambuf_iterator<char>(fa), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(fb), std::istreambuf_iterator<char>());
}

// Best of the repetitions: the machine's other load only ever adds time.
double best(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

int runCase(const Case& c, const std::string& mount, int reps) {
    const std::string out = (::access("/dev/shm", W_OK) == 0 ? std::string("/dev/shm") : "/tmp") +
                            "/corvane-bench-" + std::to_string(::getpid()) +
                            (c.gba ? ".gba" : ".gb");
    std::vector<double> raw;
    std::vector<double> link;
    std::vector<double> whole;
    std::vector<double> transfer;
    long peakKb = 0;
    for (int i = 0; i < reps; ++i) {
        double t = 0;
        if (!rawDump(mount, c, &t)) {
            std::fprintf(stderr, "%s: plain reads failed\n", c.name);
            return 1;
        }
        raw.push_back(t);
        if (!linkDump(c, &t)) {
            std::fprintf(stderr, "%s: reads through the board link failed\n", c.name);
            return 1;
        }
        link.push_back(t);
        const ProgramResult r = programDump(c, out);
        if (!r.ok || (i == 0 && !sameFile(out, c.image))) {
            std::fprintf(stderr, "%s: the dump failed or differs from the image\n", c.name);
            ::unlink(out.c_str());
            return 1;
        }
        whole.push_back(r.seconds);
        transfer.push_back(r.transfer);
        peakKb = std::max(peakKb, r.peakExtraKb);
    }
    ::unlink(out.c_str());
    const double mib = c.size / 1048576.0;
    const double tr = best(raw);
    const double tl = best(link);
    const double tw = best(whole);
    const double tt = best(transfer);
    std::printf("%s\n", c.name);
    std::printf("  plain reads               %8.1f MiB/s\n", mib / tr);
    std::printf("  board link alone          %8.1f MiB/s  (%.3f x plain)\n", mib / tl, tl / tr);
    std::printf("  program, script's reads   %8.1f MiB/s  (%.3f x plain, %.3f x link)\n", mib / tt,
                tt / tr, tt / tl);
    std::printf("  program, whole run        %8.1f MiB/s  (%.3f x plain; target <= 1.10)\n",
                mib / tw, tw / tr);
    std::printf("  peak memory over the run  %8.1f MiB   for a %.1f MiB transfer buffer\n",
                static_cast<double>(peakKb) / 1024.0, mib);
    std::fflush(stdout);
    return 0;
}

bool writeImage(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::string error;
    if (bytes.empty() || !corvane::mkcart::writeFileAtomic(path, bytes, &error)) {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::string why;
    if (!corvane::vboard::privateMountAvailable(&why)) {
        std::printf("corvane-bench-worker: skipped (%s)\n", why.c_str());
        return 0;
    }
    char dirTemplate[] = "/tmp/corvane-bench-XXXXXX";
    const char* dir = ::mkdtemp(dirTemplate);
    if (dir == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    std::vector<Case> cases = {
        {"GBA ROM 32 MiB", true, 0x2000000, std::string(dir) + "/gba32.gba"},
        {"MBC5 ROM 8 MiB", false, 0x800000, std::string(dir) + "/mbc5.gb"},
    };
    {
        corvane::mkcart::GbaSpec gba;
        gba.romSize = cases[0].size;
        corvane::mkcart::GbSpec gb;
        gb.mapper = corvane::vboard::Mapper::Mbc5;
        gb.romSize = cases[1].size;
        if (!writeImage(cases[0].image, corvane::mkcart::makeGbaImage(gba)) ||
            !writeImage(cases[1].image, corvane::mkcart::makeGbImage(gb))) {
            return 1;
        }
    }
    std::printf("corvane-bench-worker: best of %d repetitions\n", reps);
    int failures = 0;
    for (const Case& c : cases) {
        corvane::vboard::MountRun run;
        run.vboardExe = CORVANE_VBOARD_EXE;
        run.args = {"--cart", c.image};
        std::string error;
        const int result = corvane::vboard::runWithMountedBoard(
            run, [&](const std::string& mount) { return runCase(c, mount, reps); }, &error);
        if (result != 0) {
            std::fprintf(stderr, "%s: %s\n", c.name, result < 0 ? error.c_str() : "failed");
            ++failures;
        }
        ::unlink(c.image.c_str());
    }
    ::rmdir(dir);
    return failures == 0 ? 0 : 1;
}
