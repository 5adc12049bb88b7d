// SPDX-License-Identifier: GPL-3.0-or-later
// The known good cartridge dumps: every GB, GBC and GBA cartridge ROM that
// MAME's software lists vouch for, by SHA-1. A fresh dump that is found here
// is byte for byte the ROM of the game named; one that is not is either a
// cartridge the lists do not know or a dump gone wrong (a dirty contact, a
// wrong ROM size or controller).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

struct KnownDump {
    std::string sha1; // 40 lower-case hex digits
    uint32_t crc32 = 0;
    int64_t size = 0;
    std::string system; // "GB", "GBC" or "GBA"
    std::string title;  // the list's description, UTF-8
};

// The dump with this SHA-1 (hex digits, any case); none when unknown.
std::optional<KnownDump> findKnownDump(const std::string& sha1);

// The same in a list of the same format (one dump a line: SHA-1, CRC-32,
// size, system and title, separated by tabs; lines starting with '#' are
// comments), in any order: a user's own list of dumps they have verified.
std::optional<KnownDump> findKnownDumpIn(const std::string& sha1, std::string_view list);

// The number of dumps in the built-in list.
size_t knownDumpCount();

} // namespace corvane
