#include "cart/Controllers.h"

#include <cctype>

namespace corvane {

const ControllerRow* controllerByKey(const std::string& key) {
    std::string lower;
    for (char c : key) {
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const ControllerRow& row : kControllers) {
        if (lower == row.key) {
            return &row;
        }
    }
    return nullptr;
}

} // namespace corvane
