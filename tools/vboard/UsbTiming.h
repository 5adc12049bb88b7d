// SPDX-License-Identifier: GPL-3.0-or-later
// The time a USB 2.0 mass-storage device needs for one read or write, so that
// the virtual board can answer at the pace of a real board.
//
// The board is a Bulk-Only Transport device: every read or write the host
// makes is one SCSI command, carried as a command block (CBW, 31 bytes) on
// the bulk OUT pipe, the data stage in maximum-size bulk packets, and a
// status block (CSW, 13 bytes) on the bulk IN pipe. The host controller
// learns that a stage has ended at the next (micro)frame boundary, so the
// command and the status stage each cost one (micro)frame; the data stage
// moves at the bus's best bulk rate. A host splits a request larger than its
// largest transfer into several commands. docs/board-protocol.md gives the
// figures and where they come from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace corvane::vboard {

enum class UsbSpeed {
    Unlimited, // no pacing: answers at memory speed
    Full,      // USB 2.0 full speed, 12 Mbit/s
    High,      // USB 2.0 high speed, 480 Mbit/s
};

struct UsbBusFigures {
    uint32_t frameNs;         // (micro)frame length
    uint32_t maxPacket;       // largest bulk packet payload
    uint32_t packetsPerFrame; // most bulk packets of that size in one (micro)frame
};

// Full speed: 1 ms frames, 64-byte packets, at most 19 per frame (1,216,000
// bytes/s). High speed: 125 us microframes, 512-byte packets, at most 13 per
// microframe (53,248,000 bytes/s).
UsbBusFigures usbBusFigures(UsbSpeed speed);

// The largest data stage of one command: 240 sectors of 512 bytes, the
// limit the Linux mass-storage driver sets for USB 2.0 devices.
constexpr uint64_t kUsbMaxTransfer = 240 * 512;

// Nanoseconds one read or write of `bytes` takes at `speed`: per command the
// command and status stages (one frame each), plus every packet of the data
// at the bulk rate. 0 for UsbSpeed::Unlimited; a transfer of 0 bytes is one
// command without data.
uint64_t usbTransferNs(UsbSpeed speed, uint64_t bytes);

// "unlimited", "full", "high" as the command line spells them.
const char* usbSpeedName(UsbSpeed speed);
std::optional<UsbSpeed> parseUsbSpeed(const std::string& name);

} // namespace corvane::vboard
