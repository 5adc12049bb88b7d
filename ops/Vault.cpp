// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/Vault.h"

#include "device/Platform.h"
#include "ops/UserData.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace corvane::vault {

namespace {

namespace fs = std::filesystem;

constexpr const char* kExtension = ".sav";

std::string utf8(const fs::path& p) {
    const auto s = p.u8string();
    return std::string(s.begin(), s.end());
}

// "2026-12-16_14-03-59": sorts as it was taken.
std::string timeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d_%H-%M-%S", &local);
    return text;
}

std::vector<fs::path> copiesIn(const fs::path& folder) {
    std::vector<fs::path> copies;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec) && it->path().extension() == kExtension) {
            copies.push_back(it->path());
        }
    }
    std::sort(copies.begin(), copies.end());
    return copies;
}

} // namespace

std::string vaultTitle(const CartridgeIdentity& id) {
    const auto printable = [&](size_t from, size_t to) {
        std::string text;
        for (size_t i = from; i < to && i < id.header.size(); ++i) {
            const uint8_t c = id.header[i];
            if (c < 0x20 || c > 0x7E) {
                break;
            }
            text += static_cast<char>(c);
        }
        while (!text.empty() && text.back() == ' ') {
            text.pop_back();
        }
        return text;
    };
    if (id.system == 0) {
        return printable(0, 16);
    }
    if (id.system == 1) {
        return printable(0, 12) + " (" + printable(12, 16) + ")";
    }
    return {};
}

std::string defaultRoot() {
    const std::string folder = userDataFolder();
    return folder.empty() ? folder : folder + "/vault";
}

std::string folderName(const std::string& title) {
    std::string name;
    for (const char c : title) {
        const auto u = static_cast<unsigned char>(c);
        const bool bad = u < 0x20 || u == 0x7F || c == '/' || c == '\\' || c == ':' || c == '*' ||
                         c == '?' || c == '"' || c == '<' || c == '>' || c == '|';
        name += bad ? '_' : c;
    }
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) {
        name.pop_back();
    }
    while (!name.empty() && (name.front() == ' ' || name.front() == '.')) {
        name.erase(0, 1);
    }
    return name.empty() ? "Unknown cartridge" : name;
}

bool store(const std::string& root, const std::string& title, const uint8_t* data, size_t size,
           std::string* path, std::string* error) {
    if (root.empty()) {
        *error = "the system names no data folder for this user";
        return false;
    }
    const fs::path folder = fs::u8path(root) / fs::u8path(folderName(title));
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        *error = utf8(folder) + ": " + ec.message();
        return false;
    }
    // More than one copy in a second: "_002", "_003", ... after the first,
    // numbered past every copy of that second still there, so that names
    // sort as the copies were taken.
    const std::string stamp = timeStamp();
    int next = 1;
    for (const fs::path& copy : copiesIn(folder)) {
        const std::string stem = utf8(copy.stem());
        if (stem.rfind(stamp, 0) == 0) {
            const int index =
                stem.size() == stamp.size() ? 1 : std::atoi(stem.c_str() + stamp.size() + 1);
            next = std::max(next, index + 1);
        }
    }
    char suffix[16] = "";
    if (next > 1) {
        std::snprintf(suffix, sizeof suffix, "_%03d", next);
    }
    const fs::path file = folder / (stamp + suffix + kExtension);
    Platform& p = platform();
    Platform::Handle h = p.openOutput(utf8(file), static_cast<int64_t>(size), error);
    if (h == nullptr) {
        return false;
    }
    if (p.write(h, data, static_cast<uint32_t>(size)) != static_cast<int64_t>(size)) {
        *error = utf8(file) + ": the write was cut short";
        p.closeOutput(h, false, error);
        return false;
    }
    if (!p.closeOutput(h, true, error)) {
        return false;
    }
    *path = utf8(file);
    // The newest copies stay; the one just stored is always among them.
    std::vector<fs::path> copies = copiesIn(folder);
    for (size_t i = 0; i + kKeepPerTitle < copies.size(); ++i) {
        fs::remove(copies[i], ec);
    }
    return true;
}

std::vector<Copy> list(const std::string& root) {
    std::vector<Copy> copies;
    std::error_code ec;
    std::vector<fs::path> folders;
    for (fs::directory_iterator it(fs::u8path(root), ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_directory(ec)) {
            folders.push_back(it->path());
        }
    }
    std::sort(folders.begin(), folders.end());
    for (const fs::path& folder : folders) {
        for (const fs::path& file : copiesIn(folder)) {
            Copy c;
            c.title = utf8(folder.filename());
            std::string stamp = utf8(file.stem());
            if (stamp.size() >= 19) {
                stamp[10] = ' ';
                stamp[13] = ':';
                stamp[16] = ':';
            }
            c.time = stamp;
            c.size = static_cast<int64_t>(fs::file_size(file, ec));
            c.path = utf8(file);
            copies.push_back(c);
        }
    }
    return copies;
}

std::string titleOf(const std::string& root, const std::string& path) {
    std::error_code ec;
    const fs::path file = fs::weakly_canonical(fs::u8path(path), ec);
    const fs::path base = fs::weakly_canonical(fs::u8path(root), ec);
    if (ec || file.parent_path().parent_path() != base) {
        return {};
    }
    return utf8(file.parent_path().filename());
}

} // namespace corvane::vault
