// SPDX-License-Identifier: GPL-3.0-or-later
#include "cart/Controllers.h"

#include <cctype>

namespace corvane {

namespace {

std::string lowerCase(const std::string& text) {
    std::string lower;
    for (char c : text) {
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower;
}

} // namespace

const ControllerRow* controllerByKey(const std::string& key) {
    const std::string lower = lowerCase(key);
    for (const ControllerRow& row : kControllers) {
        if (lower == row.key || lower == lowerCase(row.name)) {
            return &row;
        }
    }
    return nullptr;
}

std::string controllerKeys() {
    std::string keys;
    for (const ControllerRow& row : kControllers) {
        keys += (keys.empty() ? "" : ", ") + std::string(row.key);
    }
    return keys;
}

} // namespace corvane
