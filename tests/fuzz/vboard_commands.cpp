// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual board's command-sector parser and the answers it gives, with
// every cartridge kind in the slot. Input: the cartridge kind, then steps,
// each a step byte and its operands:
//   0 a sealed command: group, code, 9 parameter bytes (3..11), a data
//     length byte and that many data bytes from 12 (the rest zero)
//   1 the same for a GB command, its data from byte 7
//   2 raw bytes to the command file: a length byte (in units of 8 bytes; any
//     split of the sector stream is allowed) and the bytes, not sealed
//   3 a new open of the command file (a partial sector is dropped)
//   4 a read of a board file: which file, offset (32 bits), length (0..8 KiB)
//   5 time passes: milliseconds (16 bits)
//   6 the save memory taken out as a save file holds it and put back
// Every read must deliver what it says into the caller's buffer and nothing
// past it.
#include "device/Commands.h"
#include "tests/fuzz/FuzzCarts.h"
#include "tests/fuzz/FuzzInput.h"
#include "tools/vboard/BoardModel.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace corvane;
using corvane::fuzz::FuzzInput;

namespace {

// Group bytes the fuzzer reaches through one byte: mostly the real groups.
uint8_t groupOf(uint8_t b) {
    switch (b % 4) {
    case 0:
        return group::Gb;
    case 1:
        return group::Gba;
    case 2:
        return group::Board;
    default:
        return b;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    fuzz::clockNow() = 0;
    const uint8_t kind = in.byte();
    vboard::BoardModel board(fuzz::makeCart(kind), fuzz::boardConfig());
    int steps = 0;
    while (!in.empty() && ++steps <= 256) {
        const uint8_t step = in.byte() % 7;
        switch (step) {
        case 0:
        case 1: {
            std::vector<uint8_t> sector(kSectorSize, 0);
            sector[1] = groupOf(in.byte());
            sector[2] = in.byte();
            in.fill(sector.data() + 3, 9);
            const size_t dataAt = step == 1 ? kGbData : kGbaData;
            const size_t n = std::min<size_t>(in.byte() * 2U, kSectorCrcOffset - dataAt);
            const std::vector<uint8_t> bytes = in.bytes(n);
            std::copy(bytes.begin(), bytes.end(), sector.begin() + static_cast<long>(dataAt));
            sealSector(sector.data());
            board.writeCommand(sector.data(), sector.size());
            break;
        }
        case 2: {
            const std::vector<uint8_t> raw = in.bytes(in.byte() * 8U);
            board.writeCommand(raw.data(), raw.size());
            break;
        }
        case 3:
            board.commandFileOpened();
            break;
        case 4: {
            const auto file = static_cast<vboard::BoardFile>(in.byte() % 3);
            const uint32_t offset = in.u32();
            const uint32_t length = in.u16() % 0x2001; // up to a header block
            // A caller's buffer: never null, and no longer than asked.
            std::vector<uint8_t> dst(std::max<uint32_t>(length, 1));
            const int64_t got = board.readFile(file, offset, dst.data(), length);
            FUZZ_CHECK(got >= -1 && got <= static_cast<int64_t>(length));
            FUZZ_CHECK(got != -1 || !board.present());
            break;
        }
        case 5:
            fuzz::clockNow() += in.u16();
            break;
        case 6: {
            // The save memory as its file holds it reads back unchanged (all
            // but a clock, which runs on between two saves).
            vboard::Cartridge& cart = board.cartridge();
            const std::vector<uint8_t> save = cart.saveImage();
            FUZZ_CHECK(cart.loadSaveImage(save, nullptr));
            const std::vector<uint8_t> again = cart.saveImage();
            const size_t kept = save.size() - std::min(save.size(), fuzz::clockBlockSize(kind));
            FUZZ_CHECK(
                again.size() == save.size() &&
                std::equal(save.begin(), save.begin() + static_cast<long>(kept), again.begin()));
            break;
        }
        }
    }
    // (A dropped partial sector counts as bad without having been received.)
    const vboard::BoardStats stats = board.stats();
    FUZZ_CHECK(stats.commandsExecuted + stats.unknownCommands <= stats.sectorsReceived);
    return 0;
}
