// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/CartOps.h"

#include "device/Blowfish.h"
#include "device/Commands.h"
#include "device/Link.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace corvane {

namespace {

Blowfish& linkCipher() {
    static Blowfish cipher;
    return cipher;
}

// A run of zeroed command sectors, filled in place and sent in one write.
class Sectors {
public:
    explicit Sectors(int count) : buf_(static_cast<size_t>(count) * kSectorSize, 0) {}
    uint8_t* at(int i) { return buf_.data() + static_cast<size_t>(i) * kSectorSize; }
    uint8_t* start(int i, uint8_t grp, uint8_t code) {
        uint8_t* s = at(i);
        s[1] = grp;
        s[2] = code;
        return s;
    }
    // The sectors in one write of the command file, with the result of
    // sendSectors; a write that took only part of them is -1 (the board then
    // holds a broken command, so nothing of it counts as sent).
    int32_t send() {
        const auto size = static_cast<int32_t>(buf_.size());
        const int32_t sent = sendSectors(buf_.data(), size);
        return sent > 0 && sent != size ? -1 : sent;
    }

private:
    std::vector<uint8_t> buf_;
};

int32_t sendOne(uint8_t grp, uint8_t code) {
    Sectors s(1);
    s.start(0, grp, code);
    return s.send();
}

// Chunks of `chunk` bytes that `length` bytes make, the last one shorter;
// counted in 64 bits so that lengths near 2^31 do not wrap.
int chunkCount(int32_t length, int32_t chunk) {
    return length <= 0 ? 0 : static_cast<int>((int64_t{length} + chunk - 1) / chunk);
}

// --- GB/GBC group ---

int32_t gbCpuReadOp(uint32_t address, uint8_t* dst, int32_t length) {
    return readDataFile(address, dst, length);
}

int32_t cpuWriteList(uint8_t grp, uint8_t code, const int32_t* addresses, const int32_t* values,
                     int32_t count) {
    if (count <= 0) {
        return 0;
    }
    Sectors s(count);
    for (int i = 0; i < count; ++i) {
        uint8_t* sec = s.start(i, grp, code);
        const auto address = static_cast<uint32_t>(addresses[i]);
        const auto value = static_cast<uint32_t>(values[i]);
        if (grp == group::Gb) {
            putLe(sec + kGbAddress, 2, address);
            sec[kGbValue] = static_cast<uint8_t>(value);
        } else {
            putLe(sec + kGbaAddress, 4, address);
            putLe(sec + kGbaValue, 2, value);
        }
    }
    return s.send();
}

int32_t gbCpuWriteOp(const int32_t* addresses, const int32_t* values, int32_t count) {
    return cpuWriteList(group::Gb, cmd::GbCpuWrite, addresses, values, count);
}

// GB data writes: 480-byte chunks, one sector each, all sent in one write.
// ROM writes encipher each chunk's first 8 bytes in the sector, never in the
// caller's buffer.
int32_t gbChunkedWrite(uint8_t code, uint32_t address, const uint8_t* src, int32_t length,
                       bool encipher) {
    const int n = chunkCount(length, kGbChunk);
    if (n == 0) {
        return 0;
    }
    Sectors s(n);
    for (int k = 0; k < n; ++k) {
        const int32_t len = std::min<int32_t>(kGbChunk, length - k * kGbChunk);
        uint8_t* sec = s.start(k, group::Gb, code);
        putLe(sec + kGbAddress, 2, address + static_cast<uint32_t>(kGbChunk * k));
        putLe(sec + kGbCount, 2, static_cast<uint32_t>(len));
        std::memcpy(sec + kGbData, src + k * kGbChunk, static_cast<size_t>(len));
        if (encipher) {
            linkCipher().encryptBlocks(sec + kGbData, static_cast<size_t>(std::min(len, 8)));
        }
    }
    return s.send();
}

int32_t gbRamWriteOp(uint32_t address, const uint8_t* src, int32_t length) {
    return gbChunkedWrite(cmd::GbRamWrite, address, src, length, false);
}

int32_t gbRomWrite8Op(uint32_t address, const uint8_t* src, int32_t length) {
    return gbChunkedWrite(cmd::GbRomWrite8, address, src, length, true);
}

int32_t gbRomWrite16Op(uint32_t address, const uint8_t* src, int32_t length) {
    return gbChunkedWrite(cmd::GbRomWrite16, address, src, length, true);
}

// --- GBA group ---

int32_t gbaCpuReadOp(uint32_t address, uint8_t* dst, int32_t length) {
    Sectors s(1);
    putLe(s.start(0, group::Gba, cmd::GbaRomRead) + kGbaAddress, 3, address);
    // Without the command the data file still holds the previous answer.
    if (s.send() <= 0) {
        return kReadCommandNotTaken;
    }
    return readDataFile(0, dst, length);
}

int32_t gbaCpuWriteOp(const int32_t* addresses, const int32_t* values, int32_t count) {
    return cpuWriteList(group::Gba, cmd::GbaCpuWrite, addresses, values, count);
}

// SRAM and FLASH reads: one exchange per 4096 bytes. The result is the
// requested length when every exchange delivered its chunk;
// kReadCommandNotTaken as soon as a command does not reach the board, -1 as
// soon as an answer cannot be read, and the bytes delivered so far when an
// answer comes short.
int32_t gbaChunkedRead(uint8_t code, uint32_t address, uint8_t* dst, int32_t length) {
    const int n = chunkCount(length, kGbaReadChunk);
    for (int k = 0; k < n; ++k) {
        const int32_t done = k * kGbaReadChunk;
        const int32_t len = std::min<int32_t>(kGbaReadChunk, length - done);
        Sectors s(1);
        uint8_t* sec = s.start(0, group::Gba, code);
        putLe(sec + kGbaAddress, 3, address + static_cast<uint32_t>(done));
        putLe(sec + kGbaCount, 2, static_cast<uint32_t>(len));
        if (s.send() <= 0) {
            return kReadCommandNotTaken;
        }
        const int32_t got = readInfoFile(0, dst + done, len);
        if (got < 0) {
            return -1;
        }
        if (got < len) {
            return done + got;
        }
    }
    return std::max(length, 0);
}

int32_t sramReadOp(uint32_t a, uint8_t* d, int32_t n) {
    return gbaChunkedRead(cmd::GbaSramRead, a, d, n);
}
int32_t flash64kReadOp(uint32_t a, uint8_t* d, int32_t n) {
    return gbaChunkedRead(cmd::GbaFlash64kRead, a, d, n);
}
int32_t flash128kReadOp(uint32_t a, uint8_t* d, int32_t n) {
    return gbaChunkedRead(cmd::GbaFlash128kRead, a, d, n);
}

int32_t eepromRead(uint8_t code, uint32_t address, uint8_t* dst, int32_t length) {
    Sectors s(1);
    uint8_t* sec = s.start(0, group::Gba, code);
    putLe(sec + kGbaAddress, 2, address);
    putLe(sec + kGbaCount, 2, static_cast<uint32_t>(length));
    if (s.send() <= 0) {
        return kReadCommandNotTaken;
    }
    return readInfoFile(0, dst, length);
}

int32_t eeprom512ReadOp(uint32_t a, uint8_t* d, int32_t n) {
    return eepromRead(cmd::GbaEeprom512Read, a, d, n);
}
int32_t eeprom8kReadOp(uint32_t a, uint8_t* d, int32_t n) {
    return eepromRead(cmd::GbaEeprom8kRead, a, d, n);
}

// SRAM and FLASH writes: 256-byte chunks, one sector each, one write.
int32_t gbaChunkedWrite(uint8_t code, int addressWidth, uint32_t address, const uint8_t* src,
                        int32_t length) {
    const int n = chunkCount(length, kGbaWriteChunk);
    if (n == 0) {
        return 0;
    }
    Sectors s(n);
    for (int k = 0; k < n; ++k) {
        const int32_t len = std::min<int32_t>(kGbaWriteChunk, length - k * kGbaWriteChunk);
        uint8_t* sec = s.start(k, group::Gba, code);
        putLe(sec + kGbaAddress, addressWidth, address + static_cast<uint32_t>(kGbaWriteChunk * k));
        putLe(sec + kGbaCount, 2, static_cast<uint32_t>(len));
        std::memcpy(sec + kGbaData, src + k * kGbaWriteChunk, static_cast<size_t>(len));
    }
    return s.send();
}

int32_t sramWriteOp(uint32_t a, const uint8_t* s, int32_t n) {
    return gbaChunkedWrite(cmd::GbaSramWrite, 2, a, s, n);
}
int32_t flash64kWriteOp(uint32_t a, const uint8_t* s, int32_t n) {
    return gbaChunkedWrite(cmd::GbaFlash64kWrite, 2, a, s, n);
}
int32_t flash128kWriteOp(uint32_t a, const uint8_t* s, int32_t n) {
    return gbaChunkedWrite(cmd::GbaFlash128kWrite, 3, a, s, n);
}

// One EEPROM half-block: 256 bytes in a sector of its own.
int32_t eepromHalf(uint8_t code, int addressWidth, uint32_t address, const uint8_t* src) {
    Sectors s(1);
    uint8_t* sec = s.start(0, group::Gba, code);
    putLe(sec + kGbaAddress, addressWidth, address);
    std::memcpy(sec + kGbaData, src, kGbaWriteChunk);
    return s.send();
}

// Both halves of a 512-byte EEPROM save; the result of the second send, or
// -1 when the first one failed.
int32_t eeprom512WriteOp(uint32_t /*address*/, const uint8_t* src, int32_t length) {
    if (length < 512) {
        return 0;
    }
    if (eepromHalf(cmd::GbaEeprom512Write, 4, 0, src) <= 0) {
        return -1;
    }
    return eepromHalf(cmd::GbaEeprom512Write, 4, 256, src + 256);
}

// The length when every half-block reached the board; -1 at the first one
// that did not (the blocks before it are written, the rest are not).
int32_t eeprom8kWriteOp(uint32_t address, const uint8_t* src, int32_t length) {
    if (length < 512) {
        return 0;
    }
    // Whole 512-byte blocks only: a partial last block is not sent, so no
    // byte past the caller's data is read.
    for (int32_t k = 0; k < length / 512; ++k) {
        const uint32_t at = address + static_cast<uint32_t>(512 * k);
        if (eepromHalf(cmd::GbaEeprom8kWrite, 2, at, src + 512 * k) <= 0 ||
            eepromHalf(cmd::GbaEeprom8kWrite, 2, at + 256, src + 512 * k + 256) <= 0) {
            return -1;
        }
    }
    return length;
}

struct SavePair {
    ReadOp read;
    WriteOp write;
};

constexpr SavePair kSavePairs[] = {
    {sramReadOp, sramWriteOp},           {flash64kReadOp, flash64kWriteOp},
    {flash128kReadOp, flash128kWriteOp}, {eeprom512ReadOp, eeprom512WriteOp},
    {eeprom8kReadOp, eeprom8kWriteOp},
};

} // namespace

CartOps& cartOps() {
    static CartOps ops;
    return ops;
}

// A mode selection is two commands; the board is in the mode only when both
// arrived, so a failed first one fails the selection too.
int32_t selectGbMode() {
    const int32_t select = sendOne(group::Board, cmd::BoardSelectGb);
    const int32_t result = select > 0 ? sendOne(group::Gb, cmd::GbInit) : select;
    CartOps& ops = cartOps();
    ops.gbCpuRead = gbCpuReadOp;
    ops.gbCpuWrite = gbCpuWriteOp;
    ops.gbRamWrite = gbRamWriteOp;
    ops.gbRomWrite = gbRomWrite8Op;
    return result;
}

int32_t selectGbaMode() {
    const int32_t select = sendOne(group::Board, cmd::BoardSelectGba);
    const int32_t result = select > 0 ? sendOne(group::Gba, cmd::GbaInit) : select;
    CartOps& ops = cartOps();
    ops.gbaCpuRead = gbaCpuReadOp;
    ops.gbaCpuWrite = gbaCpuWriteOp;
    ops.gbaRamRead = kSavePairs[kSaveSram].read;
    ops.gbaRamWrite = kSavePairs[kSaveSram].write;
    return result;
}

int32_t selectGbaSaveAccess(int32_t access) {
    if (access >= kSaveSram && access <= kSaveEeprom8k) {
        cartOps().gbaRamRead = kSavePairs[access].read;
        cartOps().gbaRamWrite = kSavePairs[access].write;
    }
    return 0;
}

int32_t setGbRomWriteWidth(int32_t flag) {
    cartOps().gbRomWrite = flag != 0 ? gbRomWrite16Op : gbRomWrite8Op;
    return 0;
}

int32_t eraseGbaFlashSave() {
    return sendOne(group::Gba, cmd::GbaFlashErase);
}

int32_t fetchLinkKey(uint8_t* dst, int32_t length) {
    if (sendOne(group::Board, cmd::BoardGetKey) <= 0) {
        return 0;
    }
    return readInfoFile(0, dst, length) == length ? 1 : 0;
}

void setLinkKey(const uint8_t* key) {
    linkCipher().setKey(key, 8);
}

void encipherBlocks(uint8_t* buf, int32_t length) {
    linkCipher().encryptBlocks(buf, static_cast<size_t>(std::max(length, 0)));
}

void decipherBlocks(uint8_t* buf, int32_t length) {
    linkCipher().decryptBlocks(buf, static_cast<size_t>(std::max(length, 0)));
}

int32_t gbaSramRead(uint32_t address, uint8_t* dst, int32_t length) {
    return sramReadOp(address, dst, length);
}

} // namespace corvane
