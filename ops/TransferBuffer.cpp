// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/TransferBuffer.h"

#include <algorithm>
#include <cstdlib>
#ifdef _WIN32
#include <malloc.h>
#endif
#ifdef __linux__
#include <sys/mman.h>
#endif

namespace corvane {

namespace {

constexpr size_t kBufferAlign = 4096;
constexpr size_t kHugePage = 2 * 1024 * 1024;

uint8_t* allocateAligned(size_t size) {
#ifdef _WIN32
    const size_t rounded =
        std::max<size_t>(1, (size + kBufferAlign - 1) / kBufferAlign) * kBufferAlign;
    return static_cast<uint8_t*>(_aligned_malloc(rounded, kBufferAlign));
#else
    const size_t align = size >= kHugePage ? kHugePage : kBufferAlign;
    // At least one unit: an empty transfer still gets a buffer.
    const size_t rounded = std::max<size_t>(1, (size + align - 1) / align) * align;
    auto* p = static_cast<uint8_t*>(std::aligned_alloc(align, rounded));
#ifdef __linux__
    if (p != nullptr && align == kHugePage) {
        ::madvise(p, rounded, MADV_HUGEPAGE);
    }
#endif
    return p;
#endif
}

} // namespace

void TransferBuffer::AlignedFree::operator()(uint8_t* p) const {
#ifdef _WIN32
    _aligned_free(p);
#else
    std::free(p);
#endif
}

bool TransferBuffer::allocate(size_t size) {
    block_.reset();
    block_.reset(allocateAligned(size));
    return block_ != nullptr;
}

} // namespace corvane
