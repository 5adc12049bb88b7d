// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/vboard/FlashChip.h"

#include <algorithm>
#include <utility>

namespace corvane::vboard {
namespace {

int log2Floor(uint32_t v) {
    int n = 0;
    while (v > 1) {
        v >>= 1;
        ++n;
    }
    return n;
}

} // namespace

FlashChip::FlashChip(Flavour flavour, std::vector<uint8_t> content, uint32_t eraseMs, Clock clock)
    : flavour_(flavour), data_(std::move(content)), eraseMs_(eraseMs),
      clock_(clock ? std::move(clock) : steadyClock()) {
    if (data_.empty()) {
        data_.assign(0x8000, 0xFF);
    }
}

void FlashChip::settle() {
    if (erasing_ && clock_() >= eraseEnd_) {
        std::fill(data_.begin(), data_.end(), 0xFF);
        erasing_ = false;
        mode_ = Mode::Read;
        step_ = Step::Idle;
    }
}

bool FlashChip::busy() {
    settle();
    return erasing_;
}

const std::vector<uint8_t>& FlashChip::content() {
    settle();
    return data_;
}

void FlashChip::setContent(const std::vector<uint8_t>& bytes) {
    std::fill(data_.begin(), data_.end(), 0xFF);
    std::copy_n(bytes.begin(), std::min(bytes.size(), data_.size()), data_.begin());
}

void FlashChip::reset() {
    settle();
    mode_ = Mode::Read;
    step_ = Step::Idle;
    bank_ = 0;
}

uint32_t FlashChip::mask(uint32_t address) const {
    switch (flavour_) {
    case Flavour::GbX8:
        return address & 0x7FF;
    case Flavour::GbX16:
        return address & 0xFFF;
    case Flavour::GbaSave:
        return address & 0xFFFF;
    }
    return address;
}

bool FlashChip::isUnlock1(uint32_t a) const {
    switch (flavour_) {
    case Flavour::GbX8:
        return a == 0x555;
    case Flavour::GbX16:
        return a == 0xAAA;
    case Flavour::GbaSave:
        return a == 0x5555;
    }
    return false;
}

bool FlashChip::isUnlock2(uint32_t a) const {
    switch (flavour_) {
    case Flavour::GbX8:
        return a == 0x2AA;
    case Flavour::GbX16:
        return a == 0x555;
    case Flavour::GbaSave:
        return a == 0x2AAA;
    }
    return false;
}

bool FlashChip::isCfiQuery(uint32_t a) const {
    switch (flavour_) {
    case Flavour::GbX8:
        return a == 0x55 || a == 0xAA;
    case Flavour::GbX16:
        return a == 0xAA;
    case Flavour::GbaSave:
        return false;
    }
    return false;
}

uint32_t FlashChip::arrayAddress(uint32_t address) const {
    const auto sizeMask = static_cast<uint32_t>(data_.size() - 1);
    if (flavour_ == Flavour::GbaSave) {
        return (bank_ * 0x10000 + (address & 0xFFFF)) & sizeMask;
    }
    return address & sizeMask;
}

// The CFI query table, indexed by CFI address (word address for x16 chips).
uint8_t FlashChip::cfiByte(uint32_t index) const {
    const uint32_t blockSize = 0x10000;
    const uint32_t blocks = std::max<uint32_t>(1, size() / blockSize);
    switch (index) {
    case 0x10:
        return 'Q';
    case 0x11:
        return 'R';
    case 0x12:
        return 'Y';
    case 0x13:
        return 0x02; // primary command set: AMD/Fujitsu standard
    case 0x15:
        return 0x40; // primary extended table at 0x40
    case 0x1B:
        return 0x27; // Vcc min 2.7 V
    case 0x1C:
        return 0x36; // Vcc max 3.6 V
    case 0x1F:
        return 0x04; // typical byte program 2^4 us
    case 0x21:
        return 0x0A; // typical block erase 2^10 ms
    case 0x22:
        return static_cast<uint8_t>(log2Floor(std::max<uint32_t>(eraseMs_, 1)));
    case 0x23:
        return 0x05;
    case 0x25:
        return 0x04;
    case 0x27:
        return static_cast<uint8_t>(log2Floor(size())); // device size 2^n bytes
    case 0x28:
        return flavour_ == Flavour::GbX16 ? 0x02 : 0x00; // x8/x16 or x8 only
    case 0x2C:
        return 0x01; // one erase block region
    case 0x2D:
        return static_cast<uint8_t>((blocks - 1) & 0xFF);
    case 0x2E:
        return static_cast<uint8_t>((blocks - 1) >> 8);
    case 0x2F:
        return static_cast<uint8_t>((blockSize / 256) & 0xFF);
    case 0x30:
        return static_cast<uint8_t>((blockSize / 256) >> 8);
    case 0x40:
        return 'P';
    case 0x41:
        return 'R';
    case 0x42:
        return 'I';
    case 0x43:
        return '1';
    case 0x44:
        return '1';
    default:
        return 0x00;
    }
}

uint8_t FlashChip::read(uint32_t address) {
    settle();
    if (erasing_) {
        // Erase status: DQ7 reads 0 (the complement of the erased 1), DQ6
        // toggles with every read.
        toggle_ = !toggle_;
        return toggle_ ? 0x40 : 0x00;
    }
    switch (mode_) {
    case Mode::Read:
        return data_[arrayAddress(address)];
    case Mode::Cfi:
        if (flavour_ == Flavour::GbX16) {
            const uint32_t b = address & 0xFFF;
            return (b & 1U) ? 0x00 : cfiByte((b >> 1) & 0xFF);
        }
        return cfiByte(address & 0xFF);
    case Mode::Autoselect: {
        uint32_t index = address & 0xFF;
        if (flavour_ == Flavour::GbX16) {
            if (index & 1U) {
                return 0x00;
            }
            index >>= 1;
        }
        if (index == 0) {
            return flavour_ == Flavour::GbaSave ? (size() > 0x10000 ? 0xC2 : 0x32) : 0x01;
        }
        if (index == 1) {
            switch (flavour_) {
            case Flavour::GbX8:
                return 0xA4;
            case Flavour::GbX16:
                return 0x7E;
            case Flavour::GbaSave:
                return size() > 0x10000 ? 0x09 : 0x1B;
            }
        }
        return 0x00;
    }
    }
    return 0xFF;
}

void FlashChip::write(uint32_t address, uint8_t value) {
    settle();
    if (erasing_) {
        return; // the chip ignores the bus while it erases
    }
    const uint32_t a = mask(address);
    if (value == 0xF0 && step_ != Step::Program && step_ != Step::BankSwitch) {
        mode_ = Mode::Read;
        step_ = Step::Idle;
        return;
    }
    switch (step_) {
    case Step::Idle:
        if (isUnlock1(a) && value == 0xAA) {
            step_ = Step::Unlocked1;
        } else if (value == 0x98 && isCfiQuery(a)) {
            mode_ = Mode::Cfi;
        }
        return;
    case Step::Unlocked1:
        step_ = (isUnlock2(a) && value == 0x55) ? Step::Unlocked2 : Step::Idle;
        return;
    case Step::Unlocked2:
        step_ = Step::Idle;
        if (!isUnlock1(a)) {
            return;
        }
        if (value == 0xA0) {
            step_ = Step::Program;
        } else if (value == 0x80) {
            step_ = Step::EraseSetup;
        } else if (value == 0x90) {
            mode_ = Mode::Autoselect;
        } else if (value == 0xB0 && flavour_ == Flavour::GbaSave && size() > 0x10000) {
            step_ = Step::BankSwitch;
        }
        return;
    case Step::Program:
        data_[arrayAddress(address)] &= value;
        mode_ = Mode::Read;
        step_ = Step::Idle;
        return;
    case Step::EraseSetup:
        step_ = (isUnlock1(a) && value == 0xAA) ? Step::EraseUnlocked1 : Step::Idle;
        return;
    case Step::EraseUnlocked1:
        step_ = (isUnlock2(a) && value == 0x55) ? Step::EraseUnlocked2 : Step::Idle;
        return;
    case Step::EraseUnlocked2:
        step_ = Step::Idle;
        mode_ = Mode::Read;
        if (isUnlock1(a) && value == 0x10) {
            erasing_ = true;
            eraseEnd_ = clock_() + eraseMs_;
            settle(); // a zero busy time erases at once
        } else if (value == 0x30) {
            const uint32_t sector = flavour_ == Flavour::GbaSave ? 0x1000 : 0x10000;
            const uint32_t start = arrayAddress(address) & ~(sector - 1);
            const uint32_t end = std::min<uint32_t>(start + sector, size());
            std::fill(data_.begin() + start, data_.begin() + end, 0xFF);
        }
        return;
    case Step::BankSwitch:
        step_ = Step::Idle;
        if (a == 0) {
            bank_ = value & 1U;
        }
        return;
    }
}

} // namespace corvane::vboard
