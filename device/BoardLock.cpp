// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/BoardLock.h"

#include "device/Platform.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>

namespace corvane {

namespace {

struct Holding {
    Platform::Handle lock = nullptr;
    int count = 0;
};

std::mutex& tableMutex() {
    static std::mutex m;
    return m;
}

std::map<std::string, Holding>& table() {
    static std::map<std::string, Holding> t;
    return t;
}

} // namespace

std::string boardLockKey(const std::string& drive) {
    std::string d = drive;
    while (d.size() > 1 && (d.back() == '/' || d.back() == '\\')) {
        d.pop_back();
    }
#ifdef _WIN32
    if (!d.empty() && std::isalpha(static_cast<unsigned char>(d[0]))) {
        return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(d[0]))));
    }
#endif
    // A readable part and a hash of the whole, so that two mounts that differ
    // only in characters the file name cannot hold keep two locks.
    std::string readable;
    for (const char c : d) {
        readable += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    if (readable.size() > 40) {
        readable.erase(0, readable.size() - 40);
    }
    uint64_t hash = 1469598103934665603ULL;
    for (const char c : d) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return readable + "-" + hex;
}

BoardLock::BoardLock(const std::string& drive) {
    if (drive.empty()) {
        return;
    }
    const std::string key = boardLockKey(drive);
    std::lock_guard<std::mutex> guard(tableMutex());
    Holding& h = table()[key];
    if (h.count == 0) {
        h.lock = platform().lockBoard(key);
        if (h.lock == nullptr) {
            table().erase(key);
            return;
        }
    }
    ++h.count;
    key_ = key;
}

BoardLock::~BoardLock() {
    release();
}

BoardLock::BoardLock(BoardLock&& other) noexcept : key_(std::move(other.key_)) {
    other.key_.clear();
}

BoardLock& BoardLock::operator=(BoardLock&& other) noexcept {
    if (this != &other) {
        release();
        key_ = std::move(other.key_);
        other.key_.clear();
    }
    return *this;
}

void BoardLock::release() {
    if (key_.empty()) {
        return;
    }
    std::lock_guard<std::mutex> guard(tableMutex());
    auto it = table().find(key_);
    if (it != table().end() && --it->second.count == 0) {
        platform().unlockBoard(it->second.lock);
        table().erase(it);
    }
    key_.clear();
}

} // namespace corvane
