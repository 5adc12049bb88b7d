// SPDX-License-Identifier: GPL-3.0-or-later
#include "cart/GbaGameTable.h"

#include <cstddef>
#include <cstring>

// The table's bytes and their count, embedded by GbaGameData.cpp.
extern const uint8_t corvaneGbaGamesBegin[] __asm__("corvane_gba_games_begin");
extern const uint32_t corvaneGbaGamesSize __asm__("corvane_gba_games_size");

namespace corvane {

std::string_view GbaGameRow::field(int offset, int width) const {
    const auto* text = reinterpret_cast<const char*>(bytes_ + offset);
    const auto size = static_cast<std::size_t>(width);
    const void* zero = std::memchr(text, 0, size);
    return {text, zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - text) : size};
}

const GbaGameTable& GbaGameTable::builtIn() {
    static const GbaGameTable table(corvaneGbaGamesBegin,
                                    static_cast<int32_t>(corvaneGbaGamesSize / GbaGameRow::kSize));
    return table;
}

GbaGameRow GbaGameTable::row(int32_t index) const {
    return GbaGameRow(rows_ + static_cast<std::ptrdiff_t>(index) * GbaGameRow::kSize);
}

namespace {

// The revision a title names: "(USA, rev. 1)" 1, no "rev. " 0, a revision
// that is not a number -1.
int revisionOf(std::string_view title) {
    const std::string_view mark = "rev. ";
    const size_t at = title.rfind(mark);
    if (at == std::string_view::npos || (at > 0 && title[at - 1] != ' ' && title[at - 1] != '(')) {
        return 0;
    }
    int revision = 0;
    size_t i = at + mark.size();
    if (i >= title.size() || title[i] < '0' || title[i] > '9') {
        return -1;
    }
    for (; i < title.size() && title[i] >= '0' && title[i] <= '9' && revision < 1000; ++i) {
        revision = revision * 10 + (title[i] - '0');
    }
    return revision;
}

} // namespace

int32_t GbaGameTable::find(std::string_view code, int version) const {
    int32_t first = -1;
    for (int32_t i = 0; i < rowCount_; ++i) {
        if (row(i).codes().find(code) == std::string_view::npos) {
            continue;
        }
        if (first < 0) {
            first = i;
        }
        if (revisionOf(row(i).title()) == version) {
            return i;
        }
    }
    return first;
}

int32_t GbaGameTable::find(std::string_view code) const {
    for (int32_t i = 0; i < rowCount_; ++i) {
        if (row(i).codes().find(code) != std::string_view::npos) {
            return i;
        }
    }
    return -1;
}

} // namespace corvane
