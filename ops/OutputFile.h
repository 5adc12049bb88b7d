// SPDX-License-Identifier: GPL-3.0-or-later
// The output file of a read: settled before the cartridge is read, put in
// place only once the whole transfer is in it, and thrown away otherwise
// (an existing file then stays as it was). See Platform::openOutput.
#pragma once

#include "device/Platform.h"

#include <cstdint>
#include <string>

namespace corvane {

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // False, with the system's reason, when the place cannot be written.
    bool open(const std::string& path, int64_t size, std::string* error);
    // Writes the bytes and puts them in place; false with the reason.
    bool commit(const uint8_t* data, int64_t size, std::string* error);

private:
    std::string path_;
    Platform::Handle handle_ = nullptr;
};

} // namespace corvane
