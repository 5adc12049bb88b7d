// SPDX-License-Identifier: GPL-3.0-or-later
// The save vault: copies filed by the cartridge's identity, kept in the order
// they were taken whatever the clock, never two on one name, never the one
// just stored or the one being restored pruned; folders of the earlier layout
// still listed and matched.
#include "ops/Vault.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <unistd.h>

namespace corvane {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A GB/GBC identity (header 0x134..0x14F) with the title's 16 bytes and the
// checksums 0x14D..0x14F; or a GBA one (0xA0..0xBF): title, code, complement.
CartridgeIdentity gb(const std::string& title, uint8_t headerSum = 0x42, uint16_t global = 0x1234) {
    CartridgeIdentity id;
    id.system = 0;
    id.header.assign(0x1C, 0);
    const std::string text = title.substr(0, 16);
    std::copy(text.begin(), text.end(), id.header.begin());
    id.header[0x13] = 0x33; // the licensee code: not part of the identity
    id.header[0x19] = headerSum;
    id.header[0x1A] = static_cast<uint8_t>(global >> 8);
    id.header[0x1B] = static_cast<uint8_t>(global);
    return id;
}

CartridgeIdentity gba(const std::string& title, const std::string& code, uint8_t complement) {
    CartridgeIdentity id;
    id.system = 1;
    id.header.assign(0x20, 0);
    std::copy(title.begin(), title.end(), id.header.begin());
    std::copy(code.begin(), code.end(), id.header.begin() + 12);
    id.header[0x1D] = complement;
    return id;
}

Bytes read(const std::string& path) {
    std::ifstream in(fs::u8path(path), std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class VaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("corvane-vault-" + std::to_string(getpid()));
        fs::remove_all(root);
    }
    void TearDown() override { fs::remove_all(root); }

    std::string store(const vault::Identity& id, uint8_t byte, int64_t at = -1,
                      const std::string& spare = {}) {
        vault::Stored stored;
        std::string error;
        EXPECT_TRUE(vault::store(root.string(), id, &byte, 1, spare, &stored, &error, at)) << error;
        return stored.path;
    }
    std::vector<std::string> listed() const {
        std::vector<std::string> paths;
        for (const vault::Copy& c : vault::list(root.string())) {
            paths.push_back(c.path);
        }
        return paths;
    }

    fs::path root;
};

constexpr int64_t kNoon = 1797336000; // 2026-12-15T12:00:00Z

// The first copy is taken with the clock an hour ahead (or in a zone ahead
// of UTC, or before a fall-back), the rest at the right time: the copies
// still sort as they were taken, the newest stay, and the first goes first.
TEST_F(VaultTest, CopiesKeepTheOrderTheyWereTakenInWhateverTheClock) {
    const vault::Identity red = vault::identityOf(gb("POKEMON RED"));
    std::vector<std::string> paths;
    const char* zone = std::getenv("TZ");
    const std::string saved = zone ? zone : "";
    for (int i = 0; i < vault::kKeepPerCartridge + 4; ++i) {
        ::setenv("TZ", i % 2 ? "America/New_York" : "Asia/Tokyo", 1);
        const int64_t at = i == 0 ? kNoon + 3600 : kNoon + i / 3; // three copies a second
        paths.push_back(store(red, static_cast<uint8_t>(i), at));
        ASSERT_TRUE(fs::exists(paths.back())) << "the copy just stored is there: " << i;
    }
    zone ? ::setenv("TZ", saved.c_str(), 1) : ::unsetenv("TZ");

    const std::vector<std::string> kept(paths.end() - vault::kKeepPerCartridge, paths.end());
    EXPECT_EQ(listed(), kept) << "the newest copies, oldest first";
    EXPECT_EQ(read(kept.back()), Bytes{static_cast<uint8_t>(paths.size() - 1)});
    const std::vector<vault::Copy> copies = vault::list(root.string());
    EXPECT_EQ(copies.back().time, "2026-12-15T12:00:07Z");
    EXPECT_EQ(copies.back().folder, fs::u8path(kept.back()).parent_path().filename().string());
    EXPECT_EQ(vault::isoTime(kNoon), "2026-12-15T12:00:00Z");
}

// Writing back the oldest of a full vault keeps that copy: the pruning takes
// the next oldest.
TEST_F(VaultTest, TheCopyBeingRestoredIsNeverPruned) {
    const vault::Identity id = vault::identityOf(gb("ZELDA"));
    std::vector<std::string> paths;
    for (int i = 0; i < vault::kKeepPerCartridge; ++i) {
        paths.push_back(store(id, static_cast<uint8_t>(i), kNoon + i));
    }
    const std::string fresh = store(id, 0xEE, kNoon + 100, paths[0]);
    EXPECT_TRUE(fs::exists(paths[0]));
    EXPECT_EQ(read(paths[0]), Bytes{0});
    EXPECT_FALSE(fs::exists(paths[1]));
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_EQ(listed().size(), static_cast<size_t>(vault::kKeepPerCartridge));
}

// Two programs storing a copy of one game in the same second: each copy
// gets a name of its own, and a name another program has just taken is
// never written over.
TEST_F(VaultTest, WritersStoringAtOnceNeverShareAName) {
    const vault::Identity id = vault::identityOf(gba("ADVANCE", "AADE", 0x5A));
    const std::string first = store(id, 1, kNoon);
    // Another program has taken the next name and not yet filled it.
    const fs::path taken = fs::u8path(first).parent_path() / ("000002_2026-12-15T12-00-00Z.sav");
    std::ofstream(taken) << "theirs";
    const std::string second = store(id, 2, kNoon);
    EXPECT_NE(second, taken.string());
    EXPECT_EQ(read(taken.string()), Bytes({'t', 'h', 'e', 'i', 'r', 's'}));
    EXPECT_EQ(read(second), Bytes{2});

    std::vector<std::string> a;
    std::vector<std::string> b;
    std::thread one([&] {
        for (int i = 0; i < 6; ++i) {
            a.push_back(store(id, 0xA0, kNoon));
        }
    });
    std::thread two([&] {
        for (int i = 0; i < 6; ++i) {
            b.push_back(store(id, 0xB0, kNoon));
        }
    });
    one.join();
    two.join();
    std::set<std::string> names(a.begin(), a.end());
    names.insert(b.begin(), b.end());
    EXPECT_EQ(names.size(), 12u) << "every copy has a name of its own";
    for (const std::string& p : a) {
        EXPECT_EQ(read(p), Bytes{0xA0}) << p;
    }
    for (const std::string& p : b) {
        EXPECT_EQ(read(p), Bytes{0xB0}) << p;
    }
}

// Folders by identity: a readable name where the title has one, the tag
// alone where it has none, never a name a system refuses, never one folder
// for two cartridges.
TEST_F(VaultTest, EachCartridgeHasAFolderOfItsOwn) {
    struct Case {
        const char* what;
        CartridgeIdentity id;
        std::string prefix; // the folder's name before the tag; empty: the tag alone
    };
    const std::vector<Case> cases = {
        {"a title", gb("POKEMON RED"), "POKEMON RED ["},
        {"the same title, another global checksum", gb("POKEMON RED", 0x42, 0x9999),
         "POKEMON RED ["},
        {"the same title, another header checksum", gb("POKEMON RED", 0x43), "POKEMON RED ["},
        {"an empty title", gb(""), ""},
        {"dots", gb(".."), ""},
        {"blanks", gb("    "), ""},
        {"a Shift-JIS title", gb("\x83\x7C\x83\x50\x83\x82\x83\x93"), ""},
        {"a slash", gb("A/B"), "A_B ["},
        {"a colon, the same once fit", gb("A:B"), "A_B ["},
        {"a device name", gb("CON"), "_CON ["},
        {"a device name with a dot", gb("NUL.TXT"), "_NUL.TXT ["},
        {"a port", gb("COM1"), "_COM1 ["},
        {"leading dots and trailing blanks", gb(". HIDDEN  "), "HIDDEN ["},
        {"a GBA game", gba("ZELDA", "AZLE", 0x11), "ZELDA (AZLE) ["},
        {"the same game code, another complement", gba("ZELDA", "AZLE", 0x12), "ZELDA (AZLE) ["},
        {"a GBA game with no readable title", gba("", "BPRE", 0x01), "(BPRE) ["},
        {"a GBA header of blanks", gba("", "", 0x00), ""},
    };
    std::set<std::string> folders;
    for (const Case& c : cases) {
        const vault::Identity id = vault::identityOf(c.id);
        const std::string name = vault::folderName(id);
        SCOPED_TRACE(std::string(c.what) + ": " + name);
        if (c.prefix.empty()) {
            EXPECT_EQ(name.size(), 8u);
            EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), std::string::npos);
        } else {
            EXPECT_EQ(name.rfind(c.prefix, 0), 0u);
            EXPECT_EQ(name.size(), c.prefix.size() + 9);
        }
        EXPECT_TRUE(folders.insert(name).second) << "a folder of its own";
        const std::string path = store(id, 7);
        EXPECT_EQ(fs::u8path(path).parent_path().filename().u8string(), name);
        std::string of;
        EXPECT_EQ(vault::matchCopy(root.string(), path, id, &of), vault::Match::Same);
        EXPECT_EQ(of, name);
    }
    EXPECT_EQ(vault::identityOf(gb("POKEMON RED")), vault::identityOf(gb("POKEMON RED")));
    std::string of;
    EXPECT_EQ(vault::matchCopy(root.string(), store(vault::identityOf(gb("A/B")), 1),
                               vault::identityOf(gb("A:B")), &of),
              vault::Match::Different);
}

// Another cartridge whose tag is the same already has the folder: the copy
// goes to one beside it, and the guard tells the two apart.
TEST_F(VaultTest, ATagSharedByTwoCartridgesDoesNotMergeThem) {
    const vault::Identity mine = vault::identityOf(gb("TETRIS"));
    const fs::path theirs = root / vault::folderName(mine);
    fs::create_directories(theirs);
    std::ofstream(theirs / vault::kIdentityFile) << "gb 00\n";
    const std::string path = store(mine, 9);
    EXPECT_EQ(fs::u8path(path).parent_path().filename().string(), vault::folderName(mine) + "-2");
    std::string of;
    EXPECT_EQ(vault::matchCopy(root.string(), path, mine, &of), vault::Match::Same);
    EXPECT_EQ(store(mine, 10).substr(0, path.rfind('/')), path.substr(0, path.rfind('/')));
}

// A cartridge whose header was not recognised cannot be told from another
// one: its copies are never pruned, and it matches no copy.
TEST_F(VaultTest, CopiesOfAnUnidentifiedCartridgeAreAllKept) {
    const vault::Identity none = vault::identityOf(CartridgeIdentity{});
    for (int i = 0; i < vault::kKeepPerCartridge + 2; ++i) {
        store(none, static_cast<uint8_t>(i), kNoon);
    }
    EXPECT_EQ(listed().size(), static_cast<size_t>(vault::kKeepPerCartridge + 2));
    std::string of;
    EXPECT_EQ(vault::matchCopy(root.string(), listed()[0], none, &of), vault::Match::Different);
}

// Folders of the earlier layout: listed with their times in UTC, matched by
// their title, never added to or pruned.
TEST_F(VaultTest, TheEarlierLayoutIsStillReadAndMatched) {
    const fs::path old = root / "POKEMON RED";
    fs::create_directories(old);
    const fs::path copy = old / "2026-12-16_14-03-59.sav";
    std::ofstream(copy) << "x";
    fs::create_directories(root / "ZELDA (AZLE)");
    std::ofstream(root / "ZELDA (AZLE)" / "2026-12-16_14-03-59_002.sav") << "yy";

    const std::vector<vault::Copy> copies = vault::list(root.string());
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0].folder, "POKEMON RED");
    EXPECT_EQ(copies[0].size, 1);
    EXPECT_EQ(copies[0].time.size(), 20u) << copies[0].time;
    EXPECT_EQ(copies[0].time.back(), 'Z');

    std::string of;
    EXPECT_EQ(
        vault::matchCopy(root.string(), copy.string(), vault::identityOf(gb("POKEMON RED")), &of),
        vault::Match::Same);
    EXPECT_EQ(
        vault::matchCopy(root.string(), copy.string(), vault::identityOf(gb("POKEMON BLUE")), &of),
        vault::Match::Different);
    EXPECT_EQ(vault::matchCopy(root.string(), copies[1].path,
                               vault::identityOf(gba("ZELDA", "AZLE", 0x11)), &of),
              vault::Match::Same);
    EXPECT_EQ(vault::matchCopy(root.string(), "/elsewhere/x.sav",
                               vault::identityOf(gb("POKEMON RED")), &of),
              vault::Match::NotACopy);

    // A new copy of the same game goes to its own folder; the old one stays.
    const std::string fresh = store(vault::identityOf(gb("POKEMON RED")), 1);
    EXPECT_NE(fs::u8path(fresh).parent_path(), old);
    EXPECT_TRUE(fs::exists(copy));
}

} // namespace
} // namespace corvane
