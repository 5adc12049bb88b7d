// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/OutputFile.h"

namespace corvane {

OutputFile::~OutputFile() {
    if (handle_ != nullptr) {
        std::string ignored;
        platform().closeOutput(handle_, false, &ignored);
    }
}

bool OutputFile::open(const std::string& path, int64_t size, std::string* error) {
    path_ = path;
    handle_ = platform().openOutput(path, size, error);
    return handle_ != nullptr;
}

bool OutputFile::commit(const uint8_t* data, int64_t size, std::string* error) {
    Platform& p = platform();
    const bool written = p.write(handle_, data, static_cast<uint32_t>(size)) == size;
    if (!written) {
        *error = path_ + ": the write was cut short";
    }
    const bool placed = p.closeOutput(handle_, written, error);
    handle_ = nullptr;
    return written && placed;
}

} // namespace corvane
