#include "ops/OperationRun.h"

#include "cart/Identify.h"
#include "device/BoardLock.h"
#include "device/CartOps.h"
#include "device/Checksums.h"
#include "device/Commands.h"
#include "device/Link.h"
#include "script/ScriptHost.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#ifdef _WIN32
#include <malloc.h>
#endif
#ifdef __linux__
#include <sys/mman.h>
#endif

// Marks the run's fixed messages for the translation tools without any Qt
// here (the same definition as Qt's).
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, x) x
#endif

namespace corvane {

namespace {

constexpr const char* kInvalidSize =
    QT_TRANSLATE_NOOP("FamicomThread", "Invalid transfer size: %1 bytes.");
constexpr const char* kNoMemory =
    QT_TRANSLATE_NOOP("FamicomThread", "Not enough memory for a transfer of %1 bytes.");
constexpr const char* kNoDevice = QT_TRANSLATE_NOOP("FamicomThread", "Can not found device.");
constexpr const char* kInitError = QT_TRANSLATE_NOOP("FamicomThread", "Initialize device error.");
constexpr const char* kFileTooLarge = QT_TRANSLATE_NOOP(
    "FamicomThread", "File too large: %1 bytes; no cartridge holds more than %2 bytes.");
constexpr const char* kReadFile = QT_TRANSLATE_NOOP("FamicomThread", "Read file :");
constexpr const char* kOpenError = QT_TRANSLATE_NOOP("FamicomThread", "Open File error.");
constexpr const char* kReadError = QT_TRANSLATE_NOOP("FamicomThread", "Read File error.");
constexpr const char* kRead = QT_TRANSLATE_NOOP("FamicomThread", "Read ");
constexpr const char* kBytes = QT_TRANSLATE_NOOP("FamicomThread", " Bytes");
constexpr const char* kGone =
    QT_TRANSLATE_NOOP("FamicomThread", "The device does not answer any more.");
constexpr const char* kSaveError = QT_TRANSLATE_NOOP("FamicomThread", "Save file error.");
constexpr const char* kBadSavePair = QT_TRANSLATE_NOOP(
    "FamicomThread", "A %1 save of %2 bytes does not exist: SRAM saves hold 32 or 64 KiB, FLASH "
                     "saves 64 or 128 KiB, EEPROM saves 512 or 8192 bytes. Nothing was done.");
constexpr const char* kNoLinkKey = QT_TRANSLATE_NOOP(
    "FamicomThread", "The device did not give its link key; the cartridge was not touched.");
constexpr const char* kEmptyRom =
    QT_TRANSLATE_NOOP("FamicomThread", "The ROM file is empty; the cartridge was not touched.");
constexpr const char* kNoFlashChip = QT_TRANSLATE_NOOP(
    "FamicomThread", "No flash chip answers: the cartridge is not a flash cartridge, or the slot "
                     "is empty. The cartridge was not touched.");
constexpr const char* kRomTooLarge = QT_TRANSLATE_NOOP(
    "FamicomThread", "The ROM file holds %1 bytes, more than the flash chip's %2 bytes; the "
                     "cartridge was not touched.");
constexpr const char* kCancelledRead =
    QT_TRANSLATE_NOOP("FamicomThread", "Cancelled; no file was written.");
constexpr const char* kCancelledSave =
    QT_TRANSLATE_NOOP("FamicomThread", "Cancelled: the cartridge's save is now partly written.");
constexpr const char* kCannotWrite =
    QT_TRANSLATE_NOOP("FamicomThread", "The file cannot be written: %1");
constexpr const char* kBoardBusy = QT_TRANSLATE_NOOP(
    "FamicomThread", "The board is in use by another program; try again when it has finished.");
constexpr const char* kCartChanged = QT_TRANSLATE_NOOP(
    "FamicomThread", "The cartridge in the board is not the one Info found (it was changed, or "
                     "the settings name another system); run Info again. Nothing was done.");
constexpr const char* kSaveTooLarge = QT_TRANSLATE_NOOP(
    "FamicomThread", "The save file holds %1 bytes, more than the %2-byte save; the cartridge "
                     "was not touched.");
constexpr const char* kClockIgnored = QT_TRANSLATE_NOOP(
    "FamicomThread", "The save file's last %1 bytes are a clock; only its %2 bytes of save memory "
                     "are written.");
constexpr const char* kCancelledRom =
    QT_TRANSLATE_NOOP("FamicomThread", "Cancelled: the cartridge's ROM is now partly written.");

// The clock block that emulators append to a GB/GBC save with a clock:
// 48 bytes, or 44 in an older layout with a 32-bit time stamp.
constexpr int64_t kClockBlock = 48;
constexpr int64_t kShortClockBlock = 44;

// The output file of a read: settled before the cartridge is read, put in
// place only once the whole transfer is in it, and thrown away otherwise.
class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() {
        if (handle_ != nullptr) {
            std::string ignored;
            platform().closeOutput(handle_, false, &ignored);
        }
    }
    bool open(const std::string& path, int32_t size, std::string* error) {
        path_ = path;
        handle_ = platform().openOutput(path, size, error);
        return handle_ != nullptr;
    }
    bool commit(const uint8_t* data, int32_t size, std::string* error) {
        Platform& p = platform();
        const bool written = p.write(handle_, data, static_cast<uint32_t>(size)) == size;
        if (!written) {
            *error = path_ + ": the write was cut short";
        }
        const bool placed = p.closeOutput(handle_, written, error);
        handle_ = nullptr;
        return written && placed;
    }

private:
    std::string path_;
    Platform::Handle handle_ = nullptr;
};

// Uncached reads go straight into the transfer buffer, so it starts on a
// page boundary and spans whole pages.
constexpr size_t kBufferAlign = 4096;
constexpr size_t kHugePage = 2 * 1024 * 1024;

uint8_t* allocateAligned(size_t size) {
#ifdef _WIN32
    const size_t rounded =
        std::max<size_t>(1, (size + kBufferAlign - 1) / kBufferAlign) * kBufferAlign;
    return static_cast<uint8_t*>(_aligned_malloc(rounded, kBufferAlign));
#else
    const size_t align = size >= kHugePage ? kHugePage : kBufferAlign;
    // At least one unit: an empty transfer still gets a buffer.
    const size_t rounded = std::max<size_t>(1, (size + align - 1) / align) * align;
    auto* p = static_cast<uint8_t*>(std::aligned_alloc(align, rounded));
#ifdef __linux__
    if (p != nullptr && align == kHugePage) {
        ::madvise(p, rounded, MADV_HUGEPAGE);
    }
#endif
    return p;
#endif
}

// The GBA save access for a save kind and size; -1 when the pair names none
// (then the SRAM access of the mode selection stays).
int32_t gbaSaveAccess(int32_t kind, int32_t size) {
    if (kind == 0) {
        return kSaveSram;
    }
    if (kind == 1 && size == 0x10000) {
        return kSaveFlash64k;
    }
    if (kind == 1 && size == 0x20000) {
        return kSaveFlash128k;
    }
    if (kind == 2 && size == 0x200) {
        return kSaveEeprom512;
    }
    if (kind == 2 && size == 0x2000) {
        return kSaveEeprom8k;
    }
    return -1;
}

// The save kinds and sizes that exist: SRAM of 32 or 64 KiB, FLASH of 64 or
// 128 KiB, EEPROM of 512 or 8192 bytes. Any other pair would read a wrong or
// mirrored save, or erase a save and write nothing.
bool saveExists(int32_t kind, int32_t size) {
    switch (kind) {
    case 0:
        return size == 0x8000 || size == 0x10000;
    case 1:
        return size == 0x10000 || size == 0x20000;
    case 2:
        return size == 0x200 || size == 0x2000;
    default:
        return false;
    }
}

const char* saveKindName(int32_t kind) {
    switch (kind) {
    case 0:
        return "SRAM";
    case 1:
        return "FLASH";
    case 2:
        return "EEPROM";
    default:
        return "?";
    }
}

// True while the board still answers on its information file.
bool boardAnswers() {
    uint8_t block[kDeviceInfoSize] = {};
    return readInfoFile(kDeviceInfoOffset, block, kDeviceInfoSize) == kDeviceInfoSize;
}

} // namespace

std::string fillIn(std::string message, std::initializer_list<std::string> values) {
    int index = 1;
    for (const std::string& value : values) {
        const std::string marker = "%" + std::to_string(index++);
        const size_t at = message.find(marker);
        if (at != std::string::npos) {
            message.replace(at, marker.size(), value);
        }
    }
    return message;
}

void OperationRun::AlignedFree::operator()(uint8_t* p) const {
#ifdef _WIN32
    _aligned_free(p);
#else
    std::free(p);
#endif
}

OperationRun::OperationRun() = default;
OperationRun::~OperationRun() = default;

bool OperationRun::allocateTransfer(int32_t size) {
    releaseTransfer();
    if (size < 0) {
        logText(fillIn(text(kInvalidSize), {std::to_string(size)}));
        return false;
    }
    buffer_.reset(allocateAligned(static_cast<size_t>(size)));
    if (!buffer_) {
        logText(fillIn(text(kNoMemory), {std::to_string(size)}));
        return false;
    }
    transferBuf = buffer_.get();
    transferSize = size;
    return true;
}

void OperationRun::releaseTransfer() {
    buffer_.reset();
    transferBuf = nullptr;
    transferSize = 0;
}

int OperationRun::finish(int err) {
    releaseTransfer();
    progress(1, 1);
    verdict(err);
    return err;
}

bool OperationRun::flashFits(int32_t size) {
    if (size == 0) {
        say(kEmptyRom);
        return false;
    }
    const FlashProbe probe = probeGbFlash();
    if (!probe.answered) {
        say(kNoFlashChip);
        return false;
    }
    if (probe.sizeBytes() != 0 && size > probe.sizeBytes()) {
        logText(
            fillIn(text(kRomTooLarge), {std::to_string(size), std::to_string(probe.sizeBytes())}));
        return false;
    }
    return true;
}

int OperationRun::execute() {
    cancelFlag = 0;
    transferPos = 0;
    finishMessage = nullptr;
    written_ = {};
    saveScan = {};
    releaseTransfer();

    const bool gba = operation >= kGbaReadRom;
    const bool writesCartridge =
        operation >= kGbReadRom && operation <= kGbaWriteSave && (operation & 1) != 0;
    if ((operation == kGbaReadSave || operation == kGbaWriteSave) &&
        !saveExists(ramType, ramSize)) {
        logText(fillIn(text(kBadSavePair), {saveKindName(ramType), std::to_string(ramSize)}));
        return finish(0);
    }
    // A read's output is settled before the cartridge is read: a place that
    // cannot be written is found now, with the system's reason.
    OutputFile output;
    if (!writesCartridge && operation >= kGbReadRom && operation <= kGbaReadSave) {
        const int32_t size =
            operation == kGbReadRom || operation == kGbaReadRom ? romSize : ramSize;
        std::string error;
        if (!output.open(userFile, size, &error)) {
            say(kSaveError);
            logText(fillIn(text(kCannotWrite), {error}));
            return finish(0);
        }
    }

    if (findBoard() == 0) {
        say(kNoDevice);
        return finish(0);
    }
    const BoardLock lock(linkState().driveLetter);
    if (!lock.held()) {
        say(kBoardBusy);
        return finish(0);
    }
    if ((gba ? selectGbaMode() : selectGbMode()) <= 0) {
        say(kInitError);
        return finish(0);
    }
    if (gba) {
        const int32_t access = gbaSaveAccess(ramType, ramSize);
        if (access >= 0) {
            selectGbaSaveAccess(access);
        }
    }
    if (expectedCartridge) {
        CartridgeIdentity now;
        if (!readCartridgeIdentity(gba ? 1 : 0, &now)) {
            say(kGone);
            return finish(0);
        }
        if (now != *expectedCartridge) {
            say(kCartChanged);
            return finish(0);
        }
    }

    int32_t n = 0;
    bool allocated = true;
    switch (operation) {
    case kGbReadRom:
    case kGbaReadRom:
        n = romSize;
        allocated = allocateTransfer(n);
        break;
    case kGbReadSave:
    case kGbWriteSave:
    case kGbaReadSave:
    case kGbaWriteSave:
        n = ramSize;
        allocated = allocateTransfer(n);
        break;
    case kGbWriteRom:
    case kGbaWriteRom: {
        const int64_t size = fileSize(userFile);
        const int32_t limit = gba ? kMaxGbaRomFile : kMaxGbRomFile;
        if (size > limit) {
            logText(fillIn(text(kFileTooLarge), {std::to_string(size), std::to_string(limit)}));
            return finish(0);
        }
        n = size < 0 ? 0 : static_cast<int32_t>(size);
        romSize = n;
        allocated = allocateTransfer(n);
        if (allocated) {
            // Data enciphered under a key the board does not hold would be
            // programmed as garbage.
            uint8_t key[kLinkKeySize] = {};
            if (fetchLinkKey(key, kLinkKeySize) == 0 && operation == kGbWriteRom) {
                say(kNoLinkKey);
                return finish(0);
            }
            setLinkKey(key);
        }
        break;
    }
    default:
        break;
    }
    if (!allocated) {
        return finish(0);
    }

    if (writesCartridge && !readInput(n)) {
        return finish(0);
    }
    if (operation == kGbWriteRom && !flashFits(n)) {
        return finish(0);
    }

    if (!runScript(*this)) {
        if (cancelFlag.load() != 0) {
            say(!writesCartridge           ? kCancelledRead
                : operation == kGbWriteRom ? kCancelledRom
                                           : kCancelledSave);
        }
        return finish(0);
    }
    // Some save accesses report no failure of their own (the board answers
    // them in pieces); a board that went away during the transfer is caught
    // here, before a file is written or success is claimed.
    if (!boardAnswers()) {
        say(kGone);
        return finish(0);
    }
    if (!writesCartridge) {
        // The natives fill the buffer strictly in order from its start, so
        // what the script did not read lies after transferPos: it goes to
        // the file as zeros.
        if (transferPos < n) {
            std::memset(transferBuf + transferPos, 0, static_cast<size_t>(n - transferPos));
        }
        std::string error;
        if (!output.commit(transferBuf, n, &error)) {
            say(kSaveError);
            logText(fillIn(text(kCannotWrite), {error}));
            return finish(0);
        }
        written_ = {n, crc32(transferBuf, static_cast<size_t>(n)),
                    sha1Hex(transferBuf, static_cast<size_t>(n))};
        if (operation == kGbaReadRom) {
            saveScan = findGbaSaveId(transferBuf, static_cast<size_t>(n));
        }
    }
    if (finishMessage != nullptr) {
        logMessage(finishMessage);
    }
    return finish(1);
}

bool OperationRun::readInput(int32_t n) {
    FileHandle h = openForRead(userFile);
    logText(text(kReadFile) + userFile);
    if (h == nullptr) {
        say(kOpenError);
        return false;
    }
    // A save file larger than the save would be written only in part. A
    // GB/GBC save with the 44 or 48 bytes of a clock after the memory is
    // the layout emulators keep for cartridges with a clock.
    const int64_t size = fileSize(userFile);
    const bool save = operation == kGbWriteSave || operation == kGbaWriteSave;
    if (save && size > n) {
        const int64_t extra = size - n;
        if (operation == kGbWriteSave && (extra == kClockBlock || extra == kShortClockBlock)) {
            logText(fillIn(text(kClockIgnored), {std::to_string(extra), std::to_string(n)}));
        } else {
            closeHandle(h);
            logText(fillIn(text(kSaveTooLarge), {std::to_string(size), std::to_string(n)}));
            return false;
        }
    }
    const bool complete = readHandle(h, transferBuf, n) == n;
    closeHandle(h);
    if (!complete) {
        say(kReadError);
        return false;
    }
    logText(text(kRead) + std::to_string(n) + text(kBytes));
    return true;
}

} // namespace corvane
