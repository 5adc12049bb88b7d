// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/Platform.h"

namespace corvane {
namespace {
Platform* current = nullptr;
}

Platform& platform() {
    return current ? *current : nativePlatform();
}

void setPlatform(Platform* p) {
    current = p;
}

} // namespace corvane
