#include "workers/UpdateThread.h"

#include "device/BoardLock.h"
#include "device/Commands.h"
#include "device/FirmwareUpdate.h"
#include "device/Link.h"
#include "workers/FirmwareRecord.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace fw = corvane::fwupdate;

namespace {

// Data sectors per write: progress moves about ten times for the image.
constexpr int kSectorsPerWrite = 5;
// The install wait: a status query every 100 ms for at most a minute.
constexpr unsigned long kPollMs = 100;
constexpr int kMaxPolls = 600;

// A firmware name the program can read: 1..16 printable ASCII characters.
bool readableName(const std::string& name) {
    return !name.empty() &&
           std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

// Sends one channel sector and reads the status block that answers it.
// False when the send fails or the answer is not a status block.
bool exchange(std::vector<uint8_t> sector, fw::FwStatus* status) {
    if (corvane::sendSectors(sector.data(), static_cast<int32_t>(sector.size())) !=
        static_cast<int32_t>(sector.size())) {
        return false;
    }
    uint8_t block[fw::kStatusSize] = {};
    if (corvane::readInfoFile(0, block, fw::kStatusSize) != fw::kStatusSize) {
        return false;
    }
    return fw::parseStatus(block, sizeof block, status);
}

} // namespace

UpdateThread::UpdateThread(QObject* parent) : QThread(parent) {}

QString UpdateThread::errorText(int code) {
    switch (static_cast<fw::FwError>(code)) {
    case fw::FwError::None:
        return tr("no reason given");
    case fw::FwError::NotStarted:
        return tr("no transfer started");
    case fw::FwError::BadLength:
        return tr("image length not allowed");
    case fw::FwError::OutOfRange:
        return tr("image data out of order");
    case fw::FwError::Incomplete:
        return tr("image incomplete");
    case fw::FwError::BadMagic:
        return tr("not a firmware image");
    case fw::FwError::BadName:
        return tr("firmware name not allowed");
    case fw::FwError::LengthMismatch:
        return tr("image length does not match");
    case fw::FwError::BadCrc:
        return tr("image checksum wrong");
    case fw::FwError::Busy:
        return tr("device busy");
    }
    return tr("error %1").arg(code);
}

void UpdateThread::finish(int verdict) {
    emit set_progress(1, 1);
    emit error(verdict);
}

void UpdateThread::run() {
    using corvane::firmware::kName;

    const uint8_t* imageBytes = corvane::firmware::imageData();
    const size_t imageLength = corvane::firmware::imageSize();
    if (!corvane::firmware::checkRecord(imageBytes, imageLength)) {
        emit log(tr("The firmware data in this program is damaged; nothing was sent."));
        finish(0);
        return;
    }
    const std::vector<uint8_t> image(imageBytes, imageBytes + imageLength);

    if (corvane::findBoard() == 0) {
        emit log(tr("Can not found device."));
        finish(0);
        return;
    }
    const corvane::BoardLock lock(corvane::linkState().driveLetter);
    if (!lock.held()) {
        emit log(tr("The board is in use by another program; try again when it has finished."));
        finish(0);
        return;
    }
    const std::string current = corvane::linkState().infoBlock.firmwareName();
    if (!readableName(current)) {
        emit log(tr("The device's answer is not understood; nothing was sent."));
        finish(0);
        return;
    }
    emit log(tr("Device firmware: ") + QString::fromLatin1(current.c_str()));
    if (current == kName) {
        emit log(tr("The firmware is up to date; nothing was sent."));
        finish(1);
        return;
    }

    // The status query changes nothing on the board; a board that does not
    // answer it with a status block gets nothing more.
    fw::FwStatus status;
    if (!exchange(fw::statusSector(), &status)) {
        emit log(tr("The device does not support firmware update; nothing was sent."));
        finish(0);
        return;
    }
    if (status.state == fw::FwState::Busy) {
        emit log(tr("The device is busy; try again later."));
        finish(0);
        return;
    }

    emit log(tr("Sending firmware %1...").arg(QString::fromLatin1(kName)));
    const auto total = static_cast<int>(image.size());
    emit set_progress(0, total);
    if (!exchange(fw::beginSector(static_cast<uint32_t>(image.size())), &status)) {
        emit log(tr("Write to device error."));
        finish(0);
        return;
    }
    if (status.state != fw::FwState::Receiving || status.received != 0 ||
        status.expected != image.size()) {
        emit log(tr("The device refused the firmware: %1")
                     .arg(errorText(static_cast<int>(status.error))));
        finish(0);
        return;
    }

    std::vector<uint8_t> sectors = fw::dataSectors(image);
    const size_t sectorCount = sectors.size() / corvane::kSectorSize;
    for (size_t at = 0; at < sectorCount; at += kSectorsPerWrite) {
        const size_t n = std::min<size_t>(kSectorsPerWrite, sectorCount - at);
        std::vector<uint8_t> chunk(sectors.begin() + static_cast<long>(at * corvane::kSectorSize),
                                   sectors.begin() +
                                       static_cast<long>((at + n) * corvane::kSectorSize));
        // The board acknowledges every byte it took: the status shows the
        // image received up to the end of this write.
        const auto sent = static_cast<uint32_t>(std::min(image.size(), (at + n) * fw::kDataChunk));
        if (!exchange(std::move(chunk), &status)) {
            emit log(tr("Write to device error."));
            finish(0);
            return;
        }
        if (status.state != fw::FwState::Receiving || status.received != sent) {
            emit log(tr("The device refused the firmware: %1")
                         .arg(errorText(static_cast<int>(status.error))));
            finish(0);
            return;
        }
        emit set_progress(static_cast<int>(sent), total);
    }

    emit log(tr("Installing firmware, do not unplug the device..."));
    if (!exchange(fw::commitSector(), &status)) {
        emit log(tr("Write to device error."));
        finish(0);
        return;
    }
    for (int poll = 0; status.state == fw::FwState::Busy; ++poll) {
        if (poll == kMaxPolls) {
            emit log(tr("The device did not finish installing the firmware."));
            finish(0);
            return;
        }
        msleep(kPollMs);
        if (!exchange(fw::statusSector(), &status)) {
            emit log(tr("Write to device error."));
            finish(0);
            return;
        }
    }
    if (status.state != fw::FwState::Done) {
        emit log(tr("The device refused the firmware: %1")
                     .arg(errorText(static_cast<int>(status.error))));
        finish(0);
        return;
    }

    // The name the board now reports in its identity block decides.
    if (corvane::findBoard() == 0) {
        emit log(tr("Can not found device."));
        finish(0);
        return;
    }
    const std::string installed = corvane::linkState().infoBlock.firmwareName();
    if (installed != kName) {
        emit log(tr("Firmware check failed, the device reports: ") +
                 QString::fromLatin1(installed.c_str()));
        finish(0);
        return;
    }
    emit log(tr("Update firmware successful."));
    finish(1);
}
