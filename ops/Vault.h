// SPDX-License-Identifier: GPL-3.0-or-later
// The save vault: a copy of a cartridge's save, kept before anything is
// written over it.
//
// One folder per cartridge in the vault folder of the user's data folder
// (see ops/UserData.h), filed by the cartridge's identity: the GB/GBC title
// with the header and global checksums, the GBA title with the game code and
// the complement. The folder's name is the readable part of the title and a
// short tag of the identity ("POKEMON RED [1a2b3c4d]"; the tag alone for a
// title with nothing readable), and the folder holds the identity itself
// (kIdentityFile), so that two cartridges never share a folder.
//
// A copy's name is a sequence number and the UTC time it was taken
// ("000042_2026-12-16T14-03-59Z.sav"): the number orders the copies as they
// were taken whatever the clock, the time zone or daylight saving did. Each
// name is created exclusively, so two programs storing at once never take one
// name. The newest kKeepPerCartridge copies of a cartridge are kept; the copy
// just stored and the file being written back are never deleted, nor any
// copy of a cartridge whose header was not recognised.
//
// Folders of an earlier layout (named by the title alone, copies named by
// local time "2026-12-16_14-03-59.sav") are listed and can be restored; no
// copy is added to them or pruned from them.
#pragma once

#include "cart/Identify.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace corvane::vault {

constexpr int kKeepPerCartridge = 20;
constexpr const char* kIdentityFile = "cartridge.id";

// What copies are filed by.
struct Identity {
    int system = -1;          // 0 GB/GBC, 1 GBA, -1 no header recognised
    std::vector<uint8_t> key; // GB/GBC: title, header checksum, global checksum;
                              // GBA: title, game code, complement
    std::string readable;     // "POKEMON RED", "ZELDA (AZLE)"; empty when nothing reads
    bool operator==(const Identity& o) const { return system == o.system && key == o.key; }
    bool operator!=(const Identity& o) const { return !(*this == o); }
};

Identity identityOf(const CartridgeIdentity& id);

// The folder a cartridge's copies go to (before any tag collision, which adds
// "-2", "-3", ...): the readable title fit for a file name on every system,
// then the tag.
std::string folderName(const Identity& id);
// A text as a file or folder name every system takes: the characters some
// system cannot hold in a name replaced, no leading or trailing dots and
// blanks, no name Windows keeps for a device; "Unknown cartridge" for a text
// with nothing left.
std::string folderName(const std::string& text);

// The vault of the user running the program; empty when the system names no
// data folder for the user.
std::string defaultRoot();

// A copy just stored: what a catalogue of copies records.
struct Stored {
    std::string path;   // the copy, UTF-8
    std::string folder; // its folder's name
    Identity identity;
    int64_t takenAt = 0; // seconds since 1970, UTC
    int64_t sequence = 0;
};

// Stores a new copy of a cartridge's save. `spare` names a file that pruning
// must not delete (the copy a restore is writing back); empty for none.
// `takenAt` is the time to name the copy by (seconds since 1970, UTC), -1 for
// now. False, with the reason in *error, when the copy could not be kept.
bool store(const std::string& root, const Identity& id, const uint8_t* data, size_t size,
           const std::string& spare, Stored* stored, std::string* error, int64_t takenAt = -1);

struct Copy {
    std::string folder; // the folder's name
    std::string time;   // ISO 8601, UTC: "2026-12-16T14:03:59Z"
    int64_t size = 0;
    std::string path;
};

// Every copy in the vault, folder by folder, oldest first.
std::vector<Copy> list(const std::string& root);

// Whether a file is a copy in the vault of a cartridge.
enum class Match {
    NotACopy,  // the file is no copy in the vault
    Same,      // a copy of this cartridge
    Different, // a copy of another cartridge
};
// *of gets the name of the folder the copy is in.
Match matchCopy(const std::string& root, const std::string& path, const Identity& cartridge,
                std::string* of);

// "2026-12-16T14:03:59Z".
std::string isoTime(int64_t unixSeconds);

} // namespace corvane::vault
