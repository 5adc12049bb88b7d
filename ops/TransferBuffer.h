// SPDX-License-Identifier: GPL-3.0-or-later
// The transfer buffer of a cartridge operation: one block for the whole ROM
// or save, aligned to a page (uncached reads go straight into it), on huge
// pages when it is large.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace corvane {

class TransferBuffer {
public:
    // A new block of `size` bytes (at least one page); false when memory runs
    // out (the old block is gone either way).
    bool allocate(size_t size);
    void release() { block_.reset(); }
    uint8_t* data() const { return block_.get(); }

private:
    struct AlignedFree {
        void operator()(uint8_t* p) const;
    };
    std::unique_ptr<uint8_t, AlignedFree> block_;
};

} // namespace corvane
