// The GB/GBC cartridge controllers the program has scripts for, in the order
// of the settings panel's controller box; the row number is what the GB/GBC
// header decoder reports as mbcRow. GBA cartridges have one script.
#pragma once

#include <cstdint>
#include <string>

namespace corvane {

struct ControllerRow {
    int32_t value;      // the controller number (also the row)
    const char* name;   // as the settings panel shows it
    const char* script; // file name in the mapper directory
    const char* key;    // lower-case name for command lines
};

constexpr ControllerRow kControllers[] = {
    {0, "NONE", "gb_mbc0.nut", "none"},    {1, "MBC1", "gb_mbc1.nut", "mbc1"},
    {2, "MBC2", "gb_mbc2.nut", "mbc2"},    {3, "MBC3", "gb_mbc3.nut", "mbc3"},
    {4, "MBC5", "gb_mbc5.nut", "mbc5"},    {5, "MBC7", "gb_mbc7.nut", "mbc7"},
    {6, "TAMA5", "gb_tama5.nut", "tama5"},
};
constexpr int kControllerCount = static_cast<int>(sizeof kControllers / sizeof kControllers[0]);

constexpr const char* kGbaScript = "gba.nut";
constexpr const char* kMapperDir = "mapper";

// The row of a controller number; null when there is none.
inline const ControllerRow* controllerByValue(int32_t value) {
    return value >= 0 && value < kControllerCount ? &kControllers[value] : nullptr;
}
// The row whose key (or name, any case) is given; null when there is none.
const ControllerRow* controllerByKey(const std::string& key);

} // namespace corvane
