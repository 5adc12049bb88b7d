#include "cart/GbHeader.h"

#include "cart/Logos.h"
#include "cart/Utf8.h"

#include <cstring>
#include <utility>

namespace corvane {

namespace {

constexpr int kTitleOffset = 0x134;
constexpr int kTitleSize = 16;
constexpr int kTypeOffset = 0x147;
constexpr int kRomSizeOffset = 0x148;
constexpr int kRamSizeOffset = 0x149;

// The row for every type that has no controller row of its own.
constexpr int32_t kDefaultMbcRow = 4;

struct CartType {
    uint8_t code;
    const char* name;
    int32_t mbcRow;
};

// MBC4 cartridges and the special types without a row share the "MBC5" row.
constexpr CartType kCartTypes[] = {
    {0x00, "ROM ONLY", 0},
    {0x01, "ROM+MBC1", 1},
    {0x02, "ROM+MBC1+RAM", 1},
    {0x03, "ROM+MBC1+RAM+BATT", 1},
    {0x05, "ROM+MBC2", 2},
    {0x06, "ROM+MBC2+BATTERY", 2},
    {0x08, "ROM+RAM", 0},
    {0x09, "ROM+RAM+BATTERY", 0},
    {0x0B, "ROM+MMMO1", 0},
    {0x0C, "ROM+MMMO1+SRAM", 0},
    {0x0D, "ROM+MMMO1+SRAM+BATT", 0},
    {0x0F, "ROM+MBC3+TIMER+BATT", 3},
    {0x10, "ROM+MBC3+TIMER+RAM+BAT", 3},
    {0x11, "ROM+MBC3", 3},
    {0x12, "ROM+MBC3+RAM", 3},
    {0x13, "ROM+MBC3+RAM+BATT", 3},
    {0x15, "ROM+MBC4", 4},
    {0x16, "ROM+MBC4+RAM", 4},
    {0x17, "ROM+MBC4+RAM+BATTERY", 4},
    {0x19, "ROM+MBC5", 4},
    {0x1A, "ROM+MBC5+RAM", 4},
    {0x1B, "ROM+MBC5+RAM+BATT", 4},
    {0x1C, "ROM+MBC5+RUMBLE", 4},
    {0x1D, "ROM+MBC5+RUMBLE+SRAM", 4},
    {0x1E, "ROM+MBC5+RUMBLE+SRAM+BATT", 4},
    {0x1F, "Pocket Camera", kDefaultMbcRow},
    {0x22, "ROM+MBC7+BATT", 5},
    {0x55, "GameGenie", kDefaultMbcRow},
    {0x56, "GameShark V3.0", kDefaultMbcRow},
    {0xFC, "POCKET CAMERA", kDefaultMbcRow},
    {0xFD, "Bandai TAMA5", 6},
    {0xFE, "Hudson HuC-3", kDefaultMbcRow},
    {0xFF, "HuC1+RAM+BATTERY", kDefaultMbcRow},
};

int32_t romSizeFor(uint8_t code) {
    if (code <= 0x08) {
        return int32_t{32768} << code;
    }
    if (code >= 0x52 && code <= 0x54) {
        return 2097152;
    }
    return 32768;
}

// The board's own save-size codes: from 0x03 on each code doubles the size,
// so 0x04 is 64 KiB and 0x05 is 128 KiB.
int32_t ramSizeFor(uint8_t code) {
    switch (code) {
    case 0x01:
    case 0x02:
        return 8192;
    case 0x03:
        return 32768;
    case 0x04:
        return 65536;
    case 0x05:
        return 131072;
    case 0x06:
        return 262144;
    case 0x07:
        return 512;
    case 0x08:
        return 1048576;
    case 0x09:
        return 2097152;
    default:
        return 0;
    }
}

} // namespace

bool decodeGbHeader(const uint8_t* block, GbCartInfo& info) {
    if (std::memcmp(block + kGbLogoOffset, kGbLogo, kGbLogoSize) != 0) {
        return false;
    }

    GbCartInfo decoded;

    // The title runs to the first zero byte; a full title area also takes in
    // the maker code and the colour flag that share its last bytes.
    const auto* title = reinterpret_cast<const char*>(block + kTitleOffset);
    const void* zero = std::memchr(title, 0, kTitleSize);
    const std::size_t titleLength =
        zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - title) : kTitleSize;
    decoded.title = toValidUtf8(title, titleLength);

    const uint8_t type = block[kTypeOffset];
    decoded.mbcRow = kDefaultMbcRow;
    decoded.typeName = "Unknow Cartridge Type" + std::to_string(type);
    for (const CartType& row : kCartTypes) {
        if (row.code == type) {
            decoded.typeName = row.name;
            decoded.mbcRow = row.mbcRow;
            break;
        }
    }

    decoded.romSize = romSizeFor(block[kRomSizeOffset]);
    decoded.ramSize = ramSizeFor(block[kRamSizeOffset]);

    info = std::move(decoded);
    return true;
}

} // namespace corvane
