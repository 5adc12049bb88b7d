#include "workers/FamicomThread.h"

#include "device/CartOps.h"
#include "device/Commands.h"
#include "device/Link.h"
#include "script/ScriptHost.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#ifdef _WIN32
#include <malloc.h>
#endif
#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {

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
        return corvane::kSaveSram;
    }
    if (kind == 1 && size == 0x10000) {
        return corvane::kSaveFlash64k;
    }
    if (kind == 1 && size == 0x20000) {
        return corvane::kSaveFlash128k;
    }
    if (kind == 2 && size == 0x200) {
        return corvane::kSaveEeprom512;
    }
    if (kind == 2 && size == 0x2000) {
        return corvane::kSaveEeprom8k;
    }
    return -1;
}

// True while the board still answers on its information file.
bool boardAnswers() {
    uint8_t block[corvane::kDeviceInfoSize] = {};
    return corvane::readInfoFile(corvane::kDeviceInfoOffset, block, corvane::kDeviceInfoSize) ==
           corvane::kDeviceInfoSize;
}

} // namespace

void FamicomThread::AlignedFree::operator()(uint8_t* p) const {
#ifdef _WIN32
    _aligned_free(p);
#else
    std::free(p);
#endif
}

FamicomThread::FamicomThread(QObject* parent) : QThread(parent) {}

FamicomThread::~FamicomThread() {
    cancelFlag = 1;
    wait();
}

std::string FamicomThread::scriptFile() const {
    return scriptPath.toLocal8Bit().toStdString();
}

void FamicomThread::logText(const std::string& utf8) {
    emit log(QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size())));
}

void FamicomThread::logMessage(const char* sourceText) {
    emit log(QCoreApplication::translate("QObject", sourceText));
}

void FamicomThread::progress(int32_t ile, int32_t max) {
    emit set_progress(ile, max);
}

void FamicomThread::canceled() {
    cancelFlag = 1;
}

bool FamicomThread::allocateTransfer(int32_t size) {
    releaseTransfer();
    if (size < 0) {
        emit log(tr("Invalid transfer size: %1 bytes.").arg(size));
        return false;
    }
    buffer_.reset(allocateAligned(static_cast<size_t>(size)));
    if (!buffer_) {
        emit log(tr("Not enough memory for a transfer of %1 bytes.").arg(size));
        return false;
    }
    transferBuf = buffer_.get();
    transferSize = size;
    return true;
}

void FamicomThread::releaseTransfer() {
    buffer_.reset();
    transferBuf = nullptr;
    transferSize = 0;
}

void FamicomThread::finish(int verdict) {
    emit set_progress(1, 1);
    emit error(verdict);
}

void FamicomThread::run() {
    cancelFlag = 0;
    transferPos = 0;
    releaseTransfer();

    if (corvane::findBoard() == 0) {
        emit log(tr("Can not found device."));
        finish(0);
        return;
    }
    const bool gba = operation >= corvane::kGbaReadRom;
    if ((gba ? corvane::selectGbaMode() : corvane::selectGbMode()) <= 0) {
        emit log(tr("Initialize device error."));
        finish(0);
        return;
    }
    if (gba) {
        const int32_t access = gbaSaveAccess(ramType, ramSize);
        if (access >= 0) {
            corvane::selectGbaSaveAccess(access);
        }
    }

    int32_t n = 0;
    bool allocated = true;
    switch (operation) {
    case corvane::kGbReadRom:
    case corvane::kGbaReadRom:
        n = romSize;
        allocated = allocateTransfer(n);
        break;
    case corvane::kGbReadSave:
    case corvane::kGbWriteSave:
    case corvane::kGbaReadSave:
    case corvane::kGbaWriteSave:
        n = ramSize;
        allocated = allocateTransfer(n);
        break;
    case corvane::kGbWriteRom:
    case corvane::kGbaWriteRom: {
        const int64_t size = corvane::fileSize(fileName.toLocal8Bit().toStdString());
        const int32_t limit = gba ? kMaxGbaRomFile : kMaxGbRomFile;
        if (size > limit) {
            emit log(tr("File too large: %1 bytes; no cartridge holds more than %2 bytes.")
                         .arg(size)
                         .arg(limit));
            finish(0);
            return;
        }
        n = size < 0 ? 0 : static_cast<int32_t>(size);
        romSize = n;
        allocated = allocateTransfer(n);
        if (allocated) {
            uint8_t key[corvane::kLinkKeySize] = {};
            corvane::fetchLinkKey(key, corvane::kLinkKeySize);
            corvane::setLinkKey(key);
        }
        break;
    }
    default:
        break;
    }
    if (!allocated) {
        finish(0);
        return;
    }

    const bool writesCartridge = operation >= corvane::kGbReadRom &&
                                 operation <= corvane::kGbaWriteSave && (operation & 1) != 0;
    const std::string localName = fileName.toLocal8Bit().toStdString();
    if (writesCartridge) {
        corvane::FileHandle h = corvane::openForRead(localName);
        emit log(tr("Read file :") + fileName);
        if (h == nullptr) {
            emit log(tr("Open File error."));
            finish(0);
            releaseTransfer();
            return;
        }
        if (corvane::readHandle(h, transferBuf, n) != n) {
            emit log(tr("Read File error."));
            finish(0);
            releaseTransfer();
            corvane::closeHandle(h);
            return;
        }
        emit log(tr("Read ") + QString::number(n) + tr(" Bytes"));
        corvane::closeHandle(h);
    }

    if (!corvane::runScript(*this)) {
        finish(0);
        releaseTransfer();
        return;
    }
    // Some save accesses report no failure of their own (the board answers
    // them in pieces); a board that went away during the transfer is caught
    // here, before a file is written or success is claimed.
    if (!boardAnswers()) {
        emit log(tr("The device does not answer any more."));
        finish(0);
        releaseTransfer();
        return;
    }
    if (!writesCartridge) {
        // The natives fill the buffer strictly in order from its start, so
        // what the script did not read lies after transferPos: it goes to
        // the file as zeros.
        if (transferPos < n) {
            std::memset(transferBuf + transferPos, 0, static_cast<size_t>(n - transferPos));
        }
        if (corvane::writeWholeFile(localName, transferBuf, n) != n) {
            emit log(tr("Save file error."));
            finish(0);
        } else {
            finish(1);
        }
    } else {
        finish(1);
    }
    releaseTransfer();
}
