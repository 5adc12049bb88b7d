// SPDX-License-Identifier: GPL-3.0-or-later
// The save vault: copies by title, the newest kept, names a file system takes.
#include "ops/Vault.h"
#include "tests/support/FakePlatform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace corvane {
namespace {

namespace fs = std::filesystem;

TEST(Vault, KeepsTheNewestCopiesOfEachTitle) {
    const fs::path root = fs::temp_directory_path() / ("corvane-vault-" + std::to_string(getpid()));
    fs::remove_all(root);
    std::vector<std::string> paths;
    for (int i = 0; i < vault::kKeepPerTitle + 5; ++i) {
        const uint8_t byte = static_cast<uint8_t>(i);
        std::string path;
        std::string error;
        ASSERT_TRUE(vault::store(root.string(), "POKEMON RED", &byte, 1, &path, &error)) << error;
        paths.push_back(path);
    }
    std::string path;
    std::string error;
    const uint8_t other = 0xAA;
    ASSERT_TRUE(vault::store(root.string(), "A/B:C", &other, 1, &path, &error)) << error;

    const std::vector<vault::Copy> copies = vault::list(root.string());
    ASSERT_EQ(copies.size(), static_cast<size_t>(vault::kKeepPerTitle) + 1);
    EXPECT_EQ(copies[0].title, "A_B_C") << "a title's characters a name cannot hold are replaced";
    EXPECT_EQ(copies.back().path, paths.back()) << "the newest copy stays";
    EXPECT_EQ(copies[1].path, paths[5]) << "the oldest copies go";
    EXPECT_EQ(vault::titleOf(root.string(), paths.back()), "POKEMON RED");
    EXPECT_EQ(vault::titleOf(root.string(), "/elsewhere/x.sav"), "");
    fs::remove_all(root);
}

TEST(Vault, FolderNames) {
    EXPECT_EQ(vault::folderName(""), "Unknown cartridge");
    EXPECT_EQ(vault::folderName(" ..hidden. "), "hidden");
    EXPECT_EQ(vault::folderName("ZELDA (AZLE)"), "ZELDA (AZLE)");
}

} // namespace
} // namespace corvane
