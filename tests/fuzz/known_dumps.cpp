// SPDX-License-Identifier: GPL-3.0-or-later
// The known-dump lookup with any text as the SHA-1: an answer only for 40
// hex digits, and then the entry of exactly that SHA-1 with sound fields.
#include "cart/KnownDumps.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/fuzz/Utf8Check.h"

#include <cctype>
#include <string>

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string sha1(reinterpret_cast<const char*>(data), size);
    const std::optional<KnownDump> dump = findKnownDump(sha1);
    if (!dump) {
        return 0;
    }
    FUZZ_CHECK(sha1.size() == 40);
    for (size_t i = 0; i < sha1.size(); ++i) {
        FUZZ_CHECK(std::isxdigit(static_cast<unsigned char>(sha1[i])) &&
                   dump->sha1[i] ==
                       static_cast<char>(std::tolower(static_cast<unsigned char>(sha1[i]))));
    }
    FUZZ_CHECK(dump->size > 0);
    FUZZ_CHECK(dump->system == "GB" || dump->system == "GBC" || dump->system == "GBA");
    FUZZ_CHECK(!dump->title.empty() && fuzz::isUtf8(dump->title));
    return 0;
}
