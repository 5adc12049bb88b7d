// SPDX-License-Identifier: GPL-3.0-or-later
// The save vault: a copy of a cartridge's save, kept before anything is
// written over it.
//
// One folder per game title in the vault folder of the user's data folder
// (see ops/UserData.h), one file per copy named by the local
// date and time it was taken ("2026-12-16_14-03-59.sav"). The newest
// kKeepPerTitle copies of a title are kept; the only copy of a title is
// never deleted.
#pragma once

#include "cart/Identify.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace corvane::vault {

constexpr int kKeepPerTitle = 20;

// The title a cartridge's copies are kept under: the GB/GBC title, or the
// GBA title with its game code; empty when no header was recognised.
std::string vaultTitle(const CartridgeIdentity& id);

// The vault of the user running the program; empty when the system names no
// data folder for the user.
std::string defaultRoot();

// The folder name for a title: the title with the characters a file name
// cannot hold replaced; "Unknown cartridge" for an empty title.
std::string folderName(const std::string& title);

// Stores a new copy of a title's save. The path of the copy in *path, or
// false with the reason in *error; older copies beyond kKeepPerTitle go.
bool store(const std::string& root, const std::string& title, const uint8_t* data, size_t size,
           std::string* path, std::string* error);

struct Copy {
    std::string title; // the folder's name
    std::string time;  // "2026-12-16 14:03:59"
    int64_t size = 0;
    std::string path;
};

// Every copy in the vault, by title, oldest first.
std::vector<Copy> list(const std::string& root);

// The title a copy belongs to (its folder's name); empty when the path is
// not a copy in the vault.
std::string titleOf(const std::string& root, const std::string& path);

} // namespace corvane::vault
