// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/fuzz/FuzzInput.h"

#include <cstdio>
#include <cstdlib>

namespace corvane::fuzz {

void fail(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

} // namespace corvane::fuzz
