// SPDX-License-Identifier: GPL-3.0-or-later
// Hudson's controllers: HuC-1 and HuC-3 (with its clock).
#include "cart/ClockBlock.h"
#include "tools/vboard/GbCartBase.h"

#include <array>

namespace corvane::vboard {
namespace {

// HuC-1: 0x0000-0x1FFF chooses what 0xA000-0xBFFF holds (0x0E the infrared
// port, any other value the RAM, which needs no further enable); 6-bit ROM
// bank at 0x2000-0x3FFF (0 reads as 1); 2-bit RAM bank at 0x4000-0x5FFF;
// 0x6000-0x7FFF does nothing. The infrared port reads 0xC0: no light seen.
class Huc1Cart final : public GbCartBase {
public:
    Huc1Cart(std::vector<uint8_t> rom, uint32_t ramSize)
        : GbCartBase(Mapper::Huc1, std::move(rom), ramSize) {}
    void reset() override {
        infrared_ = false;
        bank_ = 1;
        ramBank_ = 0;
    }
    uint8_t gbRead(uint16_t a) override {
        if (const auto b = outsideRam(a, bank_)) {
            return *b;
        }
        return infrared_ ? 0xC0 : ramAt(ramBank_, a);
    }
    void gbWrite(uint16_t a, uint8_t v) override {
        if (a < 0x2000) {
            infrared_ = v == 0x0E;
        } else if (a < 0x4000) {
            bank_ = v & 0x3FU;
            if (bank_ == 0) {
                bank_ = 1;
            }
        } else if (a < 0x6000) {
            ramBank_ = v & 0x03U;
        } else if (isRam(a) && !infrared_) {
            ramPut(ramBank_, a, v);
        }
    }

private:
    bool infrared_ = false;
    uint32_t bank_ = 1;
    uint32_t ramBank_ = 0;
};

// HuC-3: 0x0000-0x1FFF chooses what 0xA000-0xBFFF holds: 0x0A the RAM (read
// and write), 0x00 the RAM read-only, 0x0B the clock's command register,
// 0x0C its answer, 0x0D its semaphore, 0x0E the infrared port (reads 0xC0),
// anything else nothing (reads 0xFF). 7-bit ROM bank at 0x2000-0x3FFF (0
// reads as 1); 2-bit RAM bank at 0x4000-0x5FFF.
// The clock: a command byte written in mode 0x0B (high nibble the command,
// low nibble the argument) waits for the semaphore: a write with bit 0 clear
// in mode 0x0D carries it out; the semaphore reads 1 (ready) after that. The
// answer of a read reads 0x80 | command bits | nibble in mode 0x0C. Commands:
// 0x1 read the nibble at the address pointer and move the pointer on, 0x3
// write the argument there and move on, 0x4 / 0x5 set the pointer's low /
// high nibble, 0x6 with argument 0 copy the time into memory 0x00-0x06, with
// argument 1 set the time from there. The time: the minute of the day (12
// bits) at 0x00-0x02, the day counter (12 bits) at 0x03-0x05, least
// significant nibble first; it runs on the board's clock. Other commands and
// arguments change nothing.
class Huc3Cart final : public GbCartBase {
public:
    Huc3Cart(std::vector<uint8_t> rom, uint32_t ramSize, Clock clock)
        : GbCartBase(Mapper::Huc3, std::move(rom), ramSize), clock_(std::move(clock)) {
        memory_.fill(0);
        baseMs_ = clock_();
    }
    std::string describe() const override { return GbCartBase::describe() + ", clock"; }
    void reset() override {
        mode_ = 0;
        bank_ = 1;
        ramBank_ = 0;
    }
    uint8_t gbRead(uint16_t a) override {
        if (const auto b = outsideRam(a, bank_)) {
            return *b;
        }
        switch (mode_) {
        case 0x00:
        case 0x0A:
            return ramAt(ramBank_, a);
        case 0x0C:
            return static_cast<uint8_t>(0x80 | (command_ & 0x70) | answer_);
        case 0x0D:
            return 0x01; // ready: commands finish at once
        case 0x0E:
            return 0xC0;
        default:
            return 0xFF;
        }
    }
    void gbWrite(uint16_t a, uint8_t v) override {
        if (a < 0x2000) {
            mode_ = v & 0x0FU;
        } else if (a < 0x4000) {
            bank_ = v & 0x7FU;
            if (bank_ == 0) {
                bank_ = 1;
            }
        } else if (a < 0x6000) {
            ramBank_ = v & 0x03U;
        } else if (isRam(a)) {
            if (mode_ == 0x0A) {
                ramPut(ramBank_, a, v);
            } else if (mode_ == 0x0B) {
                command_ = v;
            } else if (mode_ == 0x0D && (v & 1U) == 0) {
                run();
            }
        }
    }

    // Save file: the RAM, then the 17-byte clock block the program writes
    // with --rtc (cart/ClockBlock.h), stamped with the time it is written.
    std::vector<uint8_t> saveImage() const override {
        std::vector<uint8_t> out = ram_;
        const std::vector<uint8_t> block =
            clockBlockFromRegisters(ClockKind::Huc3, timeNibbles().data(), unixTimeNow());
        out.insert(out.end(), block.begin(), block.end());
        return out;
    }
    bool loadSaveImage(const std::vector<uint8_t>& bytes, std::string* error) override {
        const size_t ramSize = ram_.size();
        if (bytes.size() == ramSize) {
            ram_ = bytes;
            return true;
        }
        std::vector<uint8_t> nibbles;
        if (bytes.size() < ramSize ||
            !clockRegistersFromBlock(ClockKind::Huc3, bytes.data() + ramSize,
                                     static_cast<int64_t>(bytes.size() - ramSize), unixTimeNow(),
                                     nibbles, nullptr)) {
            if (error != nullptr) {
                *error = "the save file has " + std::to_string(bytes.size()) +
                         " bytes; this cartridge keeps " + std::to_string(ramSize) + " or " +
                         std::to_string(ramSize + 17) + " (with the clock block)";
            }
            return false;
        }
        ram_.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(ramSize));
        setTime(nibbles.data());
        return true;
    }

private:
    static constexpr uint64_t kMinutesPerDay = 1440;

    uint64_t minutesNow() const { return baseMinutes_ + (clock_() - baseMs_) / 60000; }
    std::array<uint8_t, 6> timeNibbles() const {
        const uint64_t total = minutesNow();
        const uint64_t minute = total % kMinutesPerDay;
        const uint64_t day = (total / kMinutesPerDay) & 0xFFF;
        std::array<uint8_t, 6> n{};
        for (size_t i = 0; i < 3; ++i) {
            n[i] = static_cast<uint8_t>((minute >> (4 * i)) & 0xF);
            n[3 + i] = static_cast<uint8_t>((day >> (4 * i)) & 0xF);
        }
        return n;
    }
    void setTime(const uint8_t* n) {
        const auto nibbles = [](const uint8_t* d) {
            return uint64_t{d[0]} | uint64_t{d[1]} << 4 | uint64_t{d[2]} << 8;
        };
        const uint64_t minute = nibbles(n);
        const uint64_t day = nibbles(n + 3);
        baseMinutes_ = day * kMinutesPerDay + minute;
        baseMs_ = clock_();
    }
    void run() {
        const uint8_t argument = command_ & 0x0F;
        switch (command_ >> 4) {
        case 0x1:
            answer_ = memory_[address_];
            address_ = static_cast<uint8_t>(address_ + 1);
            break;
        case 0x3:
            memory_[address_] = argument;
            address_ = static_cast<uint8_t>(address_ + 1);
            break;
        case 0x4:
            address_ = static_cast<uint8_t>((address_ & 0xF0) | argument);
            break;
        case 0x5:
            address_ = static_cast<uint8_t>((address_ & 0x0F) | (argument << 4));
            break;
        case 0x6:
            if (argument == 0) {
                const std::array<uint8_t, 6> n = timeNibbles();
                std::copy(n.begin(), n.end(), memory_.begin());
                memory_[6] = 0;
            } else if (argument == 1) {
                setTime(memory_.data());
            }
            break;
        default:
            break;
        }
    }

    Clock clock_;
    uint32_t mode_ = 0;
    uint32_t bank_ = 1;
    uint32_t ramBank_ = 0;
    uint8_t command_ = 0;
    uint8_t answer_ = 0;
    uint8_t address_ = 0;
    std::array<uint8_t, 256> memory_{};
    uint64_t baseMinutes_ = 0;
    uint64_t baseMs_ = 0;
};

} // namespace

std::unique_ptr<Cartridge> makeHuc1Cart(std::vector<uint8_t> rom, uint32_t ramSize) {
    return std::make_unique<Huc1Cart>(std::move(rom), ramSize);
}

std::unique_ptr<Cartridge> makeHuc3Cart(std::vector<uint8_t> rom, uint32_t ramSize,
                                        const Clock& clock) {
    return std::make_unique<Huc3Cart>(std::move(rom), ramSize, clock);
}

} // namespace corvane::vboard
