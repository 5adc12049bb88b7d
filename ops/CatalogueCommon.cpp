// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of the catalogue that need no database: its place, the keys and
// times it records, and the check of the files it knows.
#include "device/Checksums.h"
#include "ops/Catalogue.h"
#include "ops/UserData.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace corvane::catalogue {

namespace {

namespace fs = std::filesystem;

std::string hashOfFile(const std::string& path, bool* readable) {
    std::ifstream in(fs::u8path(path), std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    *readable = static_cast<bool>(in) || in.eof();
    return sha256Hex(data.data(), data.size());
}

} // namespace

std::string defaultPath() {
    const std::string folder = userDataFolder();
    return folder.empty() ? folder : folder + "/catalogue.sqlite";
}

std::string identityKey(const CartridgeIdentity& id) {
    static const char hex[] = "0123456789abcdef";
    std::string key = id.system == 1 ? "gba:" : id.system == 0 ? "gb:" : "unknown:";
    for (const uint8_t b : id.header) {
        key += hex[b >> 4];
        key += hex[b & 0xF];
    }
    return key;
}

std::string utcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &now);
#else
    gmtime_r(&now, &utc);
#endif
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

bool verify(const Catalogue& catalogue, std::vector<Finding>* out, std::string* error) {
    std::vector<Backup> backups;
    std::vector<VaultCopy> copies;
    std::vector<Entry> entries;
    if (!catalogue.backups(&backups, error) || !catalogue.vaultCopies(&copies, error) ||
        !catalogue.entries(&entries, error)) {
        return false;
    }
    const auto titleOf = [&](const std::string& identity) {
        for (const Entry& e : entries) {
            if (e.cartridge.identity == identity) {
                return e.cartridge.title;
            }
        }
        return std::string();
    };
    const auto check = [&](const File& f, const std::string& folder, const std::string& title) {
        Finding finding;
        finding.file = f;
        finding.folder = folder;
        finding.title = title;
        std::error_code ec;
        if (!fs::is_regular_file(fs::u8path(f.path), ec)) {
            finding.kind = Finding::Kind::Missing;
        } else {
            bool readable = false;
            const std::string hash = hashOfFile(f.path, &readable);
            finding.kind =
                readable && hash == f.sha256 ? Finding::Kind::Intact : Finding::Kind::Changed;
        }
        out->push_back(finding);
    };
    out->clear();
    for (const Backup& b : backups) {
        for (const File& f : b.files) {
            check(f, b.folder, titleOf(b.identity));
        }
    }
    for (const VaultCopy& c : copies) {
        File f;
        f.role = "vault";
        f.path = c.path;
        f.size = c.size;
        f.sha256 = c.sha256;
        check(f, fs::u8path(c.path).parent_path().u8string(), c.title);
    }
    return true;
}

} // namespace corvane::catalogue
