// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/vboard/PrivateMount.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

namespace corvane::vboard {
namespace {

bool mounted(const std::string& point) {
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    while (std::getline(in, line)) {
        // fields: id parent dev root mountpoint ...
        size_t pos = 0;
        for (int i = 0; i < 4 && pos != std::string::npos; ++i) {
            pos = line.find(' ', pos);
            if (pos != std::string::npos) {
                ++pos;
            }
        }
        if (pos == std::string::npos) {
            continue;
        }
        const size_t end = line.find(' ', pos);
        if (line.compare(pos, end - pos, point) == 0) {
            return line.find("fuse") != std::string::npos;
        }
    }
    return false;
}

// Waits for a child with a deadline; true when it exited (status filled).
bool waitFor(pid_t pid, int* status, int timeoutMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < until) {
        const pid_t r = ::waitpid(pid, status, WNOHANG);
        if (r == pid) {
            return true;
        }
        if (r < 0 && errno != EINTR) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

[[noreturn]] void childFail(const char* what) {
    std::fprintf(stderr, "private mount: %s: %s\n", what, std::strerror(errno));
    std::fflush(stderr);
    ::_exit(250);
}

} // namespace

bool privateMountAvailable(std::string* why) {
    auto no = [why](const char* reason) {
        if (why != nullptr) {
            *why = reason;
        }
        return false;
    };
    if (::geteuid() != 0) {
        return no("not root");
    }
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        return no("no /dev/fuse");
    }
    // Try the namespace in a throw-away child.
    const pid_t pid = ::fork();
    if (pid < 0) {
        return no("fork failed");
    }
    if (pid == 0) {
        ::_exit(::unshare(CLONE_NEWNS) == 0 ? 0 : 1);
    }
    int status = 0;
    if (!waitFor(pid, &status, 5000) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return no("cannot create a private mount namespace");
    }
    return true;
}

int runWithMountedBoard(const MountRun& run, const std::function<int(const std::string&)>& fn,
                        std::string* error) {
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        if (error != nullptr) {
            *error = std::string("fork: ") + std::strerror(errno);
        }
        return -1;
    }
    if (pid == 0) {
        if (::unshare(CLONE_NEWNS) != 0) {
            childFail("unshare");
        }
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            childFail("making mounts private");
        }
        if (::mount("none", "/media", "tmpfs", 0, "size=1m,mode=0755") != 0) {
            childFail("tmpfs on /media");
        }
        const std::string point = "/media/" + run.label;
        if (::mkdir(point.c_str(), 0755) != 0) {
            childFail("mkdir");
        }
        const pid_t board = ::fork();
        if (board < 0) {
            childFail("fork");
        }
        if (board == 0) {
            std::vector<std::string> argv{run.vboardExe, point};
            argv.insert(argv.end(), run.args.begin(), run.args.end());
            std::vector<char*> raw;
            for (std::string& a : argv) {
                raw.push_back(a.data());
            }
            raw.push_back(nullptr);
            ::execv(raw[0], raw.data());
            childFail("exec corvane-vboard");
        }
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(run.mountTimeoutMs);
        int status = 0;
        while (!mounted(point)) {
            if (::waitpid(board, &status, WNOHANG) == board) {
                std::fprintf(stderr, "private mount: corvane-vboard exited before mounting\n");
                ::_exit(251);
            }
            if (std::chrono::steady_clock::now() > until) {
                ::kill(board, SIGKILL);
                std::fprintf(stderr, "private mount: no mount after %d ms\n", run.mountTimeoutMs);
                ::_exit(252);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const int result = fn(point);
        ::kill(board, SIGTERM);
        if (!waitFor(board, &status, 10000)) {
            ::kill(board, SIGKILL);
            std::fprintf(stderr, "private mount: corvane-vboard did not stop on SIGTERM\n");
            ::_exit(253);
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "private mount: corvane-vboard ended with status %d\n", status);
            ::_exit(254);
        }
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(result & 0xFF);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        if (error != nullptr) {
            *error = "the mount child did not exit normally";
        }
        return -1;
    }
    const int code = WEXITSTATUS(status);
    if (code >= 250) {
        if (error != nullptr) {
            *error = "the private mount failed (code " + std::to_string(code) + ", see stderr)";
        }
        return -1;
    }
    return code;
}

} // namespace corvane::vboard
