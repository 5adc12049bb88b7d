// The Info command: which board is attached and which cartridge is in it.
// It runs to its end on the GUI thread and sets the settings panel to match
// the cartridge it finds.
#include "ui/MainTab.h"

#include "cart/GbHeader.h"
#include "cart/GbaHeader.h"
#include "device/CartOps.h"
#include "device/Link.h"
#include "ui/Console.h"
#include "ui/Settings.h"

#include <cstdint>
#include <vector>

namespace {

constexpr int32_t kHeaderBlock = 8192;

QString kilobytes(int32_t bytes) {
    return QString::number(static_cast<uint32_t>(bytes) >> 10);
}

QString utf8(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

void MainTab::push_info() {
    if (refuseWhileBoardBusy()) {
        return;
    }
    std::vector<uint8_t> header(kHeaderBlock, 0);

    if (corvane::findBoard() == 0) {
        info(tr("Can not found dump device."));
        return;
    }
    const corvane::LinkState& link = corvane::linkState();
    info(tr("--Device information--"));
    info(tr("Driver label: ") + QString::fromLocal8Bit(link.volumeLabel));
    info(tr("Device firmware: ") + QString::fromLatin1(link.infoBlock.firmwareName().c_str()));
    info(tr("\r\n"));

    if (corvane::selectGbMode() <= 0) {
        info(tr("Initialize device error."));
        return;
    }
    if (corvane::cartOps().gbCpuRead(0, header.data(), kHeaderBlock) != kHeaderBlock) {
        info(tr("Read ROM error."));
        return;
    }
    corvane::GbCartInfo gb;
    if (corvane::decodeGbHeader(header.data(), gb)) {
        info(tr("--GB/GBC Cartridge information--"));
        info(tr("Title: ") + utf8(gb.title));
        info(tr("Cart type: ") + utf8(gb.typeName));
        info(tr("ROM Size: ") + kilobytes(gb.romSize) + tr("KB"));
        info(tr("RAM Size: ") + kilobytes(gb.ramSize) + tr("KB"));
        console->appendRule();
        settingsPanel->switchSystem(0);
        settingsPanel->setItem1Value(gb.mbcRow);
        settingsPanel->setItem2Value(gb.romSize);
        if (gb.ramSize != 0) {
            settingsPanel->setItem3Value(gb.ramSize);
        }
        return;
    }

    if (corvane::selectGbaMode() <= 0) {
        info(tr("Initialize device error."));
        return;
    }
    if (corvane::cartOps().gbaCpuRead(0, header.data(), kHeaderBlock) != kHeaderBlock) {
        info(tr("Read ROM error."));
        return;
    }
    corvane::GbaCartInfo gba;
    if (!corvane::decodeGbaHeader(header.data(), gba)) {
        info(tr("Can not auto detect cartridge information."));
        info(tr("Maybe no insert cart or it's a black cart."));
        info(tr("Also try:"));
        info(tr(" 1.Turn off anti-virus software."));
        info(tr(" 2.Damaged or Dirty."));
        info(tr(" 3.Switch correct volte on dump board."));
        info(tr(" 4.Try again."));
    } else if (gba.romSize == 0) {
        info(tr("Detect GBA cartridge, but can not detect detail."));
        settingsPanel->switchSystem(1);
    } else {
        info(tr("--GBA Cartridge information--"));
        info(tr("Title: ") + utf8(gba.title));
        info(tr("Year: ") + utf8(gba.year));
        info(tr("Publisher: ") + utf8(gba.publisher));
        info(tr("ROM Size: ") + kilobytes(gba.romSize) + tr("KB"));
        if (gba.ramSize <= 1024) {
            info(tr("RAM Size: ") + QString::number(gba.ramSize) + tr("B"));
        } else {
            info(tr("RAM Size: ") + kilobytes(gba.ramSize) + tr("KB"));
        }
        settingsPanel->switchSystem(1);
        settingsPanel->setItem1Value(gba.romSize);
        settingsPanel->setItem2Value(gba.ramType);
        settingsPanel->setItem3Value(gba.ramSize);
    }
    console->appendRule();
}
