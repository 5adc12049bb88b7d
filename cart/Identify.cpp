#include "cart/Identify.h"

#include "device/CartOps.h"
#include "device/Link.h"

#include <vector>

namespace corvane {

CartridgeReport identifyCartridge() {
    using Outcome = CartridgeReport::Outcome;
    CartridgeReport report;
    std::vector<uint8_t> block(kHeaderBlockSize, 0);
    if (findBoard() == 0) {
        return report;
    }
    report.volumeLabel = linkState().volumeLabel;
    report.firmware = linkState().infoBlock.firmwareName();

    if (selectGbMode() <= 0) {
        report.outcome = Outcome::GbInitFailed;
        return report;
    }
    if (cartOps().gbCpuRead(0, block.data(), kHeaderBlockSize) != kHeaderBlockSize) {
        report.outcome = Outcome::GbReadFailed;
        return report;
    }
    if (decodeGbHeader(block.data(), report.gb)) {
        report.outcome = Outcome::Gb;
        return report;
    }

    if (selectGbaMode() <= 0) {
        report.outcome = Outcome::GbaInitFailed;
        return report;
    }
    if (cartOps().gbaCpuRead(0, block.data(), kHeaderBlockSize) != kHeaderBlockSize) {
        report.outcome = Outcome::GbaReadFailed;
        return report;
    }
    if (!decodeGbaHeader(block.data(), report.gba)) {
        report.outcome = Outcome::Unrecognised;
    } else {
        report.outcome = report.gba.romSize != 0 ? Outcome::Gba : Outcome::GbaUnknown;
    }
    return report;
}

int64_t FlashProbe::sizeBytes() const {
    return wide16 && sizeExponent >= 20 && sizeExponent <= 27 ? int64_t{1} << sizeExponent : 0;
}

FlashProbe probeGbFlash() {
    FlashProbe probe;
    const CartOps& ops = cartOps();
    if (ops.gbCpuWrite == nullptr || ops.gbCpuRead == nullptr) {
        return probe;
    }
    uint8_t cfi[0x80] = {};
    const int32_t queryAddress[] = {0xAA};
    const int32_t queryValue[] = {0x98};
    const int32_t resetAddress[] = {0x00};
    const int32_t resetValue[] = {0xF0};
    ops.gbCpuWrite(queryAddress, queryValue, 1);
    ops.gbCpuRead(0, cfi, sizeof cfi);
    ops.gbCpuWrite(resetAddress, resetValue, 1);
    if (cfi[0x20] == 'Q' && cfi[0x22] == 'R' && cfi[0x24] == 'Y') {
        probe.wide16 = true;
        probe.sizeExponent = cfi[0x4E];
    }
    return probe;
}

} // namespace corvane
