// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/vboard/UsbTiming.h"

namespace corvane::vboard {

UsbBusFigures usbBusFigures(UsbSpeed speed) {
    switch (speed) {
    case UsbSpeed::Full:
        return {1000000, 64, 19};
    case UsbSpeed::High:
        return {125000, 512, 13};
    case UsbSpeed::Unlimited:
        break;
    }
    return {0, 1, 1};
}

uint64_t usbTransferNs(UsbSpeed speed, uint64_t bytes) {
    if (speed == UsbSpeed::Unlimited) {
        return 0;
    }
    const UsbBusFigures bus = usbBusFigures(speed);
    const uint64_t commands = bytes == 0 ? 1 : (bytes + kUsbMaxTransfer - 1) / kUsbMaxTransfer;
    // kUsbMaxTransfer is whole packets at both speeds: only the last command
    // ends in a short packet.
    const uint64_t packets = (bytes + bus.maxPacket - 1) / bus.maxPacket;
    return commands * 2 * bus.frameNs + packets * bus.frameNs / bus.packetsPerFrame;
}

const char* usbSpeedName(UsbSpeed speed) {
    switch (speed) {
    case UsbSpeed::Full:
        return "full";
    case UsbSpeed::High:
        return "high";
    case UsbSpeed::Unlimited:
        break;
    }
    return "unlimited";
}

std::optional<UsbSpeed> parseUsbSpeed(const std::string& name) {
    if (name == "full") {
        return UsbSpeed::Full;
    }
    if (name == "high") {
        return UsbSpeed::High;
    }
    return std::nullopt;
}

} // namespace corvane::vboard
