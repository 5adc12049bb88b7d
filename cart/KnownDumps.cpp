// SPDX-License-Identifier: GPL-3.0-or-later
#include "cart/KnownDumps.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>
#include <vector>

extern "C" const char corvaneKnownDumpsBegin[] __asm__("corvane_known_dumps_begin");
extern "C" const uint32_t corvaneKnownDumpsSize __asm__("corvane_known_dumps_size");

namespace corvane {
namespace {

constexpr size_t kSha1Digits = 40;

// The list's lines, sorted by their leading SHA-1 (the generator sorts them).
const std::vector<std::string_view>& lines() {
    static const std::vector<std::string_view> all = [] {
        std::vector<std::string_view> out;
        std::string_view text(corvaneKnownDumpsBegin, corvaneKnownDumpsSize);
        while (!text.empty()) {
            const size_t end = text.find('\n');
            const std::string_view line = text.substr(0, end);
            if (line.size() > kSha1Digits) {
                out.push_back(line);
            }
            text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        }
        return out;
    }();
    return all;
}

std::string_view field(std::string_view line, int index) {
    for (int i = 0; i < index; ++i) {
        const size_t tab = line.find('\t');
        line.remove_prefix(tab == std::string_view::npos ? line.size() : tab + 1);
    }
    return line.substr(0, line.find('\t'));
}

std::string lowerCase(const std::string& sha1) {
    std::string key;
    for (char c : sha1) {
        key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return key;
}

KnownDump dumpOf(std::string_view line, const std::string& key) {
    KnownDump dump;
    dump.sha1 = key;
    dump.crc32 =
        static_cast<uint32_t>(std::strtoul(std::string(field(line, 1)).c_str(), nullptr, 16));
    dump.size = std::strtoll(std::string(field(line, 2)).c_str(), nullptr, 10);
    dump.system = std::string(field(line, 3));
    dump.title = std::string(field(line, 4));
    return dump;
}

} // namespace

std::optional<KnownDump> findKnownDumpIn(const std::string& sha1, std::string_view list) {
    if (sha1.size() != kSha1Digits) {
        return std::nullopt;
    }
    const std::string key = lowerCase(sha1);
    while (!list.empty()) {
        const size_t end = list.find('\n');
        std::string_view line = list.substr(0, end);
        list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.size() > kSha1Digits && line[0] != '#' &&
            lowerCase(std::string(line.substr(0, kSha1Digits))) == key) {
            return dumpOf(line, key);
        }
    }
    return std::nullopt;
}

std::optional<KnownDump> findKnownDump(const std::string& sha1) {
    if (sha1.size() != kSha1Digits) {
        return std::nullopt;
    }
    const std::string key = lowerCase(sha1);
    const auto& all = lines();
    const auto it = std::lower_bound(all.begin(), all.end(), key,
                                     [](std::string_view line, const std::string& k) {
                                         return line.substr(0, kSha1Digits) < k;
                                     });
    if (it == all.end() || it->substr(0, kSha1Digits) != key) {
        return std::nullopt;
    }
    return dumpOf(*it, key);
}

size_t knownDumpCount() {
    return lines().size();
}

} // namespace corvane
