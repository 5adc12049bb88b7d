// Decoding the header of a Game Boy / Game Boy Color cartridge.
#pragma once

#include <cstdint>
#include <string>

namespace corvane {

// What the header of a GB/GBC cartridge tells.
struct GbCartInfo {
    std::string title;    // UTF-8, from the 16-byte title area
    std::string typeName; // printable name of the cartridge type code
    int32_t romSize = 0;  // bytes
    int32_t ramSize = 0;  // save-memory bytes; 0 when the code gives no size
    int32_t mbcRow = 0;   // row of the controller table: 0 "NONE", 1 "MBC1",
                          // 2 "MBC2", 3 "MBC3", 4 "MBC5", 5 "MBC7", 6 "TAMA5"
};

// Checks the boot logo at 0x104 of block (the first bytes read from the
// cartridge; at least 0x14A of them) and decodes title (0x134), type (0x147),
// ROM size (0x148) and save size (0x149) into info. Returns true when the logo
// matches and every field of info has been written; false when it does not,
// and then info is left exactly as it was. Codes outside the tables are not
// failures: they get fallbacks ("Unknow Cartridge Type" and the code, 32,768
// bytes of ROM, no save memory). Pure: no I/O, no state.
bool decodeGbHeader(const uint8_t* block, GbCartInfo& info);

} // namespace corvane
