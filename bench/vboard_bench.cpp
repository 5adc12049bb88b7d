// SPDX-License-Identifier: GPL-3.0-or-later
// Raw throughput of the FUSE virtual board: uncached (O_DIRECT) reads of
// 1 MiB and of 16 KiB from DUMP.ROM, in GBA mode (ROM bytes after a
// GbaRomRead) and in GB mode (every byte a bus read through the controller),
// plus small reads of the information file as the link's 1024-byte bounce
// reads do them. The board runs as corvane-vboard in a private mount
// namespace. Needs root and /dev/fuse; otherwise it says why and stops.
//
//   corvane-bench-vboard [seconds per figure, default 1]
#include "device/Commands.h"
#include "tools/mkcart/MkCart.h"
#include "tools/vboard/PrivateMount.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#ifndef CORVANE_VBOARD_EXE
#error "CORVANE_VBOARD_EXE must name the corvane-vboard executable"
#endif

namespace {

using namespace corvane;
using Clock = std::chrono::steady_clock;

bool sendCommand(const std::string& point, uint8_t grp, uint8_t code, uint32_t address) {
    uint8_t s[kSectorSize] = {};
    s[1] = grp;
    s[2] = code;
    putLe(s + kGbaAddress, 3, address);
    sealSector(s);
    const int fd = ::open((point + "/" + kCommandFile).c_str(), O_WRONLY | O_TRUNC);
    if (fd < 0) {
        return false;
    }
    const bool ok = ::write(fd, s, sizeof s) == static_cast<ssize_t>(sizeof s);
    ::close(fd);
    return ok;
}

struct Figure {
    double mibPerSecond = 0;
    double microsPerRead = 0;
};

// Reads `size` bytes at `offset` again and again for `seconds`, each read on
// a fresh O_DIRECT open as the program does it.
bool measure(const std::string& file, size_t size, uint32_t offset, double seconds, Figure* out) {
    void* raw = nullptr;
    if (posix_memalign(&raw, 4096, size) != 0) {
        return false;
    }
    std::unique_ptr<void, decltype(&std::free)> buf(raw, &std::free);
    uint64_t reads = 0;
    const auto t0 = Clock::now();
    double elapsed = 0;
    do {
        const int fd = ::open(file.c_str(), O_RDONLY | O_DIRECT);
        if (fd < 0) {
            return false;
        }
        const ssize_t got = ::pread(fd, buf.get(), size, offset);
        ::close(fd);
        if (got != static_cast<ssize_t>(size)) {
            return false;
        }
        ++reads;
        elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
    } while (elapsed < seconds);
    out->mibPerSecond = static_cast<double>(reads * size) / elapsed / (1024.0 * 1024.0);
    out->microsPerRead = elapsed * 1e6 / static_cast<double>(reads);
    return true;
}

void print(const char* what, const Figure& f) {
    std::printf("  %-34s %9.1f MiB/s  %9.1f us/read\n", what, f.mibPerSecond, f.microsPerRead);
}

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
    std::string why;
    if (!vboard::privateMountAvailable(&why)) {
        std::printf("corvane-bench-vboard: FUSE mounts not possible here (%s)\n", why.c_str());
        return 0;
    }
    char tmpl[] = "/tmp/corvane-bench-vboard-XXXXXX";
    const char* dir = ::mkdtemp(tmpl);
    if (dir == nullptr) {
        return 1;
    }
    const std::string gba = std::string(dir) + "/bench.gba";
    const std::string gb = std::string(dir) + "/bench.gb";
    std::string error;
    mkcart::GbaSpec gbaSpec;
    gbaSpec.romSize = 0x2000000;
    mkcart::GbSpec gbSpec;
    gbSpec.romSize = 0x800000;
    if (!mkcart::writeFileAtomic(gba, mkcart::makeGbaImage(gbaSpec), &error) ||
        !mkcart::writeFileAtomic(gb, mkcart::makeGbImage(gbSpec), &error)) {
        std::fprintf(stderr, "corvane-bench-vboard: %s\n", error.c_str());
        return 1;
    }

    vboard::MountRun run;
    run.vboardExe = CORVANE_VBOARD_EXE;
    int failures = 0;
    std::printf("corvane-bench-vboard: uncached reads through FUSE, %.1f s per figure\n", seconds);

    run.args = {"--cart", gba};
    int rc = vboard::runWithMountedBoard(
        run,
        [seconds](const std::string& point) {
            const std::string data = point + "/" + kDataFile;
            const std::string info = point + "/" + kInfoFile;
            if (!sendCommand(point, group::Board, cmd::BoardSelectGba, 0) ||
                !sendCommand(point, group::Gba, cmd::GbaRomRead, 0x400000)) {
                return 1;
            }
            Figure f;
            std::printf("GBA mode (32 MiB ROM):\n");
            if (!measure(data, 0x100000, 0, seconds, &f)) {
                return 2;
            }
            print("DUMP.ROM 1 MiB reads", f);
            if (!measure(data, 0x4000, 0, seconds, &f)) {
                return 3;
            }
            print("DUMP.ROM 16 KiB reads", f);
            if (!measure(info, 1024, kDeviceInfoOffset, seconds, &f)) {
                return 4;
            }
            print("V-DRIVER.DMP 1 KiB reads", f);
            return 0;
        },
        &error);
    if (rc != 0) {
        std::fprintf(stderr, "corvane-bench-vboard: GBA run failed (%d) %s\n", rc, error.c_str());
        ++failures;
    }

    run.args = {"--cart", gb};
    rc = vboard::runWithMountedBoard(
        run,
        [seconds](const std::string& point) {
            const std::string data = point + "/" + kDataFile;
            Figure f;
            std::printf("GB mode (8 MiB MBC5 ROM, bytes through the controller):\n");
            if (!measure(data, 0x4000, 0x4000, seconds, &f)) {
                return 2;
            }
            print("DUMP.ROM 16 KiB reads at 0x4000", f);
            if (!measure(data, 0x100000, 0, seconds, &f)) {
                return 3;
            }
            print("DUMP.ROM 1 MiB reads", f);
            return 0;
        },
        &error);
    if (rc != 0) {
        std::fprintf(stderr, "corvane-bench-vboard: GB run failed (%d) %s\n", rc, error.c_str());
        ++failures;
    }
    ::unlink(gba.c_str());
    ::unlink(gb.c_str());
    ::rmdir(dir);
    return failures == 0 ? 0 : 1;
}
