// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in table of GBA games, looked up by the game code in a cartridge's
// header. Its data comes from MAME's GBA software list (see cart/data/NOTICE).
#pragma once

#include <cstdint>
#include <string_view>

namespace corvane {

// A view of one 250-byte row of the table. Every field is fixed-width text,
// zero-terminated and padded with zero bytes:
//   title      0  140  game title with region and revision in parentheses
//   year     140   10  "2001", or with question marks ("200?")
//   publisher 150  30
//   codes    180   40  product codes separated by ", " ("AGB-A5AE-USA, AGB-A5AP-EUR")
//   romSize  220   10  ROM size in bytes, as decimal digits
//   saveType 230   20  save-type key ("gba_flash_1m"), empty when the game keeps no save
// The accessors give a field's bytes up to its first zero byte, and never more
// than the field's width.
class GbaGameRow {
public:
    static constexpr int kSize = 250;
    static constexpr int kTitleOffset = 0, kTitleSize = 140;
    static constexpr int kYearOffset = 140, kYearSize = 10;
    static constexpr int kPublisherOffset = 150, kPublisherSize = 30;
    static constexpr int kCodesOffset = 180, kCodesSize = 40;
    static constexpr int kRomSizeOffset = 220, kRomSizeSize = 10;
    static constexpr int kSaveTypeOffset = 230, kSaveTypeSize = 20;

    explicit GbaGameRow(const uint8_t* bytes) : bytes_(bytes) {}

    std::string_view title() const { return field(kTitleOffset, kTitleSize); }
    std::string_view year() const { return field(kYearOffset, kYearSize); }
    std::string_view publisher() const { return field(kPublisherOffset, kPublisherSize); }
    std::string_view codes() const { return field(kCodesOffset, kCodesSize); }
    std::string_view romSize() const { return field(kRomSizeOffset, kRomSizeSize); }
    std::string_view saveType() const { return field(kSaveTypeOffset, kSaveTypeSize); }
    const uint8_t* bytes() const { return bytes_; }

private:
    std::string_view field(int offset, int width) const;

    const uint8_t* bytes_;
};

// Rows back to back, in an order the lookup depends on: the first row that
// holds a code wins, unless the header's version picks one of its revisions
// (revisions of one game share a code).
class GbaGameTable {
public:
    // A table over rowCount rows at rows (rowCount * 250 bytes), which must
    // outlive it.
    GbaGameTable(const uint8_t* rows, int32_t rowCount) : rows_(rows), rowCount_(rowCount) {}

    // The table compiled into the program; its row count follows its data.
    static const GbaGameTable& builtIn();

    int32_t rowCount() const { return rowCount_; }
    // The row at index, 0 <= index < rowCount().
    GbaGameRow row(int32_t index) const;

    // The index of the first row whose codes field contains code as a
    // substring (case-sensitive, anywhere in the field), or -1 when none does.
    int32_t find(std::string_view code) const;
    // The row of that code for the header's version byte: the first row of
    // the code whose title names that revision ("rev. 1" for version 1, no
    // revision for version 0); the first row of the code when none does.
    int32_t find(std::string_view code, int version) const;

private:
    const uint8_t* rows_;
    int32_t rowCount_;
};

} // namespace corvane
