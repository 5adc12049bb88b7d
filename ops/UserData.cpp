// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/UserData.h"

#include <cstdlib>
#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#endif

namespace corvane {

std::string userDataFolder() {
#ifdef _WIN32
    wchar_t buf[32768];
    const DWORD n = GetEnvironmentVariableW(L"APPDATA", buf, 32768);
    if (n == 0 || n >= 32768) {
        return {};
    }
    const auto folder = (std::filesystem::path(std::wstring(buf, n)) / "corvane").u8string();
    return std::string(folder.begin(), folder.end());
#else
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/') {
        return std::string(data) + "/corvane";
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        return {};
    }
    return std::string(home) + "/.local/share/corvane";
#endif
}

std::string userKnownDumpsFile() {
    const std::string folder = userDataFolder();
    return folder.empty() ? folder : folder + "/known_dumps.tsv";
}

} // namespace corvane
