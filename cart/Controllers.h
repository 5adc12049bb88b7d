// SPDX-License-Identifier: GPL-3.0-or-later
// The GB/GBC cartridge controllers the program has scripts for, in the order
// of the settings panel's controller box; the row number is what the GB/GBC
// header decoder reports as mbcRow. GBA cartridges have one script.
//
// Rows 0-6 are the first seven controllers and keep their places; the rows
// after them were added later, so nothing that stores or passes a row number
// changes meaning.
#pragma once

#include <cstdint>
#include <string>

namespace corvane {

// A real-time clock beside the save memory, as the controller keeps it.
enum class ClockKind : int32_t {
    None = 0,
    Mbc3 = 1, // MBC3 and MBC30: seconds, minutes, hours, 9-bit day counter
    Huc3 = 2, // HuC-3: minute of the day and a 12-bit day counter
};

struct ControllerRow {
    int32_t value;      // the controller number (also the row)
    const char* name;   // as the settings panel shows it
    const char* script; // file name in the mapper directory
    const char* key;    // lower-case name for command lines
    // Save memory of the controller's own, in bytes: the header's save-size
    // code does not describe it. 0 for controllers with external RAM.
    int32_t ownSave;
    // A second size the same controller comes with (MBC7's 93LC66), else 0.
    int32_t ownSaveAlt;
    ClockKind clock; // the clock its cartridges may carry
};

constexpr ControllerRow kControllers[] = {
    {0, "NONE", "gb_mbc0.nut", "none", 0, 0, ClockKind::None},
    {1, "MBC1", "gb_mbc1.nut", "mbc1", 0, 0, ClockKind::None},
    {2, "MBC2", "gb_mbc2.nut", "mbc2", 512, 0, ClockKind::None},
    {3, "MBC3", "gb_mbc3.nut", "mbc3", 0, 0, ClockKind::Mbc3},
    {4, "MBC5", "gb_mbc5.nut", "mbc5", 0, 0, ClockKind::None},
    {5, "MBC7", "gb_mbc7.nut", "mbc7", 256, 512, ClockKind::None},
    {6, "TAMA5", "gb_tama5.nut", "tama5", 32, 0, ClockKind::None},
    {7, "HuC-1", "gb_huc1.nut", "huc1", 0, 0, ClockKind::None},
    {8, "HuC-3", "gb_huc3.nut", "huc3", 0, 0, ClockKind::Huc3},
    {9, "MBC30", "gb_mbc30.nut", "mbc30", 0, 0, ClockKind::Mbc3},
    {10, "MMM01", "gb_mmm01.nut", "mmm01", 0, 0, ClockKind::None},
    {11, "Camera", "gb_camera.nut", "camera", 0, 0, ClockKind::None},
    {12, "MBC1M", "gb_mbc1m.nut", "mbc1m", 0, 0, ClockKind::None},
};
constexpr int kControllerCount = static_cast<int>(sizeof kControllers / sizeof kControllers[0]);

// Row numbers the library itself picks.
enum ControllerValue : int32_t {
    kMbcNone = 0,
    kMbc1 = 1,
    kMbc2 = 2,
    kMbc3 = 3,
    kMbc5 = 4,
    kMbc7 = 5,
    kTama5 = 6,
    kHuc1 = 7,
    kHuc3 = 8,
    kMbc30 = 9,
    kMmm01 = 10,
    kCamera = 11,
    kMbc1m = 12,
};

constexpr const char* kGbaScript = "gba.nut";
constexpr const char* kMapperDir = "mapper";
// Loaded before every GB/GBC script, from the same folder: the flash
// programming code and the helpers several controller scripts share.
constexpr const char* kGbCommonScript = "gb_common.nut";

// The row of a controller number; null when there is none.
inline const ControllerRow* controllerByValue(int32_t value) {
    return value >= 0 && value < kControllerCount ? &kControllers[value] : nullptr;
}
// The row whose key (or name, any case) is given; null when there is none.
const ControllerRow* controllerByKey(const std::string& key);

// The command-line keys of every row, "none, mbc1, ..." in row order.
std::string controllerKeys();

} // namespace corvane
