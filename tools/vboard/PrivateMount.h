// SPDX-License-Identifier: GPL-3.0-or-later
// Runs code against a FUSE-mounted virtual board inside a private mount
// namespace, so nothing the machine itself has mounted is touched: the
// calling process forks; the child unshares its mount namespace, makes every
// mount private, puts a tmpfs on /media, starts corvane-vboard at
// /media/<label> and runs the function there. Linux and root only.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace corvane::vboard {

// True when FUSE mounts can be tried here (root, /dev/fuse, unshare allowed);
// otherwise false with the reason.
bool privateMountAvailable(std::string* why);

struct MountRun {
    std::string vboardExe;         // path of corvane-vboard
    std::vector<std::string> args; // after the mount point, e.g. {"--cart", "x.gb"}
    std::string label = "VBOARD";  // mount directory name under /media (the volume label)
    int mountTimeoutMs = 5000;
};

// Runs fn(mountPoint) in the child and returns its result (0..255), after the
// board was stopped with SIGTERM and has exited; -1 with a message in *error
// when the namespace, the mount or the board's exit failed. fn must not rely
// on threads of the calling process (it runs in a forked child).
int runWithMountedBoard(const MountRun& run, const std::function<int(const std::string&)>& fn,
                        std::string* error);

} // namespace corvane::vboard
