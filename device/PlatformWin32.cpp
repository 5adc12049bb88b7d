// Windows implementation of the platform seam: drive letters, drive types and
// volume labels from the system, and files through CreateFileA/ReadFile/
// WriteFile. The board's answer files are opened with FILE_FLAG_NO_BUFFERING,
// so every read reaches the board.
//
// Unbuffered transfers must start on a sector boundary and use sector-sized,
// sector-aligned buffers. A request that does not meet that (an odd cartridge
// address, a buffer position inside the transfer buffer) goes through an
// aligned buffer of this file's own.
#include "device/Platform.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace corvane {
namespace {

constexpr DWORD kSector = 512;
constexpr DWORD kPage = 4096;

struct WinFile {
    HANDLE h = INVALID_HANDLE_VALUE;
    bool unbuffered = false;
    bool writable = false;
    DWORD pos = 0;
};

std::string rootOf(const std::string& drive) {
    return drive.empty() ? std::string() : drive.substr(0, 1) + ":\\";
}

class WinPlatform final : public Platform {
public:
    std::vector<std::string> drives() override {
        std::vector<std::string> letters;
        const DWORD mask = GetLogicalDrives();
        for (int i = 0; i < 26; ++i) {
            if (mask & (1u << i)) {
                letters.emplace_back(1, static_cast<char>('A' + i));
            }
        }
        return letters;
    }

    bool isRemovable(const std::string& drive) override {
        return !drive.empty() && GetDriveTypeA(rootOf(drive).c_str()) == DRIVE_REMOVABLE;
    }

    std::string volumeLabel(const std::string& drive) override {
        char label[256] = {};
        if (!drive.empty()) {
            GetVolumeInformationA(rootOf(drive).c_str(), label, sizeof label, nullptr, nullptr,
                                  nullptr, nullptr, 0);
        }
        label[sizeof label - 1] = 0;
        return label;
    }

    std::string filePath(const std::string& drive, const std::string& name) const override {
        return drive.empty() ? std::string() : rootOf(drive) + name;
    }

    Handle open(const std::string& path, OpenMode mode) override {
        if (path.empty()) {
            return nullptr;
        }
        auto f = std::make_unique<WinFile>();
        switch (mode) {
        case OpenMode::ReadUncached:
            f->unbuffered = true;
            f->h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_NO_BUFFERING, nullptr);
            break;
        case OpenMode::ReadCached:
            f->h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
            break;
        case OpenMode::WriteCreate:
            f->writable = true;
            f->h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            break;
        }
        if (f->h == INVALID_HANDLE_VALUE) {
            return nullptr;
        }
        return f.release();
    }

    bool seek(Handle h, uint32_t offset) override {
        auto* f = static_cast<WinFile*>(h);
        f->pos = offset;
        if (f->unbuffered) {
            return true; // positioned per read, on a sector boundary
        }
        return SetFilePointer(f->h, static_cast<LONG>(offset), nullptr, FILE_BEGIN) !=
               INVALID_SET_FILE_POINTER;
    }

    int64_t read(Handle h, void* dst, uint32_t length) override {
        auto* f = static_cast<WinFile*>(h);
        const int64_t got =
            f->unbuffered ? readUnbuffered(f, dst, length) : readOnce(f->h, dst, length);
        if (got > 0) {
            f->pos += static_cast<DWORD>(got);
        }
        return got;
    }

    int64_t write(Handle h, const void* src, uint32_t length) override {
        auto* f = static_cast<WinFile*>(h);
        DWORD written = 0;
        if (!WriteFile(f->h, src, length, &written, nullptr)) {
            return -1;
        }
        FlushFileBuffers(f->h);
        f->pos += written;
        return written;
    }

    void close(Handle h) override {
        auto* f = static_cast<WinFile*>(h);
        CloseHandle(f->h);
        delete f;
    }

    int64_t fileSize(const std::string& path) override {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (path.empty() || !GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ||
            (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            return -1;
        }
        return static_cast<int64_t>(static_cast<uint64_t>(data.nFileSizeHigh) << 32 |
                                    data.nFileSizeLow);
    }

    bool replaceFile(const std::string& from, const std::string& to) override {
        return MoveFileExA(from.c_str(), to.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    }

    bool removeFile(const std::string& path) override { return DeleteFileA(path.c_str()) != 0; }

private:
    static int64_t readOnce(HANDLE h, void* dst, DWORD length) {
        DWORD got = 0;
        if (!ReadFile(h, dst, length, &got, nullptr)) {
            return -1;
        }
        return got;
    }

    static int64_t readUnbuffered(WinFile* f, void* dst, uint32_t length) {
        const DWORD start = f->pos - f->pos % kSector;
        if (SetFilePointer(f->h, static_cast<LONG>(start), nullptr, FILE_BEGIN) ==
            INVALID_SET_FILE_POINTER) {
            return -1;
        }
        const auto addr = reinterpret_cast<uintptr_t>(dst);
        if (start == f->pos && addr % kPage == 0 && length % kSector == 0) {
            return readOnce(f->h, dst, length);
        }
        const DWORD head = f->pos - start;
        const DWORD span = (head + length + kSector - 1) / kSector * kSector;
        void* bounce = VirtualAlloc(nullptr, span, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        if (bounce == nullptr) {
            return -1;
        }
        const int64_t got = readOnce(f->h, bounce, span);
        int64_t result = -1;
        if (got >= 0) {
            const DWORD useful =
                static_cast<DWORD>(got) > head ? static_cast<DWORD>(got) - head : 0;
            const DWORD n = std::min<DWORD>(useful, length);
            std::memcpy(dst, static_cast<uint8_t*>(bounce) + head, n);
            result = n;
        }
        VirtualFree(bounce, 0, MEM_RELEASE);
        return result;
    }
};

} // namespace

Platform& nativePlatform() {
    static WinPlatform p;
    return p;
}

std::string executableDirectory() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) {
            return {};
        }
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    const size_t slash = path.find_last_of(L"\\/");
    if (slash != std::wstring::npos) {
        path.resize(slash);
    }
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()),
                                          nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), utf8.data(), bytes,
                        nullptr, nullptr);
    return utf8;
}

} // namespace corvane
