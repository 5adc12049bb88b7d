// SPDX-License-Identifier: GPL-3.0-or-later
// GBA cartridge: mask ROM up to 32 MiB and one save memory (SRAM 32 KiB in
// the 64 KiB save window, mirrored; FLASH 64/128 KiB; serial EEPROM 512 B or
// 8 KiB). Past the ROM's end the ROM bus reads the open-bus pattern.
#include "tools/vboard/CartModels.h"
#include "tools/vboard/FlashChip.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

namespace corvane::vboard {
namespace {

class GbaCart final : public Cartridge {
public:
    GbaCart(std::vector<uint8_t> rom, GbaSave save, uint32_t eraseMs, const Clock& clock)
        : rom_(std::move(rom)), save_(save) {
        switch (save) {
        case GbaSave::Sram:
            mem_.assign(0x8000, 0xFF);
            break;
        case GbaSave::Flash64k:
        case GbaSave::Flash128k:
            flash_.emplace(FlashChip::Flavour::GbaSave,
                           std::vector<uint8_t>(gbaSaveSize(save), 0xFF), eraseMs, clock);
            break;
        case GbaSave::Eeprom512:
        case GbaSave::Eeprom8k:
            mem_.assign(gbaSaveSize(save), 0xFF);
            break;
        case GbaSave::None:
            break;
        }
    }

    CartKind kind() const override { return CartKind::Gba; }
    std::string describe() const override {
        std::string s = "GBA, " + sizeText(rom_.size()) + " ROM";
        if (save_ != GbaSave::None) {
            s += ", save " + std::string(gbaSaveName(save_));
        }
        return s;
    }
    void reset() override {
        if (flash_) {
            flash_->reset();
        }
    }

    void gbaReadRom(uint32_t byteAddress, uint8_t* dst, size_t length) override {
        size_t done = 0;
        if (byteAddress < rom_.size()) {
            done = std::min<size_t>(length, rom_.size() - byteAddress);
            std::memcpy(dst, rom_.data() + byteAddress, done);
        }
        if (done < length) {
            Cartridge::gbaReadRom(byteAddress + static_cast<uint32_t>(done), dst + done,
                                  length - done);
        }
    }

    uint8_t gbaSaveRead(uint16_t address) override {
        if (save_ == GbaSave::Sram) {
            return mem_[address & 0x7FFFU];
        }
        if (flash_) {
            return flash_->read(address);
        }
        return 0xFF;
    }
    void gbaSaveWrite(uint16_t address, uint8_t value) override {
        if (save_ == GbaSave::Sram) {
            mem_[address & 0x7FFFU] = value;
        } else if (flash_) {
            flash_->write(address, value);
        }
    }

    uint32_t eepromSize() const override {
        return isEeprom() ? static_cast<uint32_t>(mem_.size()) : 0;
    }
    void eepromRead(uint32_t address, uint8_t* dst, size_t length) override {
        for (size_t i = 0; i < length; ++i) {
            const size_t at = address + i;
            dst[i] = isEeprom() && at < mem_.size() ? mem_[at] : 0xFF;
        }
    }
    void eepromWrite(uint32_t address, const uint8_t* src, size_t length) override {
        for (size_t i = 0; i < length && isEeprom(); ++i) {
            const size_t at = address + i;
            if (at < mem_.size()) {
                mem_[at] = src[i];
            }
        }
    }
    GbaSave gbaSaveKind() const override { return save_; }

    std::vector<uint8_t> romImage() const override { return rom_; }
    std::vector<uint8_t> saveImage() const override {
        if (flash_) {
            return flash_->content();
        }
        return mem_;
    }
    bool loadSaveImage(const std::vector<uint8_t>& bytes, std::string* error) override {
        const size_t want = gbaSaveSize(save_);
        if (bytes.size() != want) {
            if (error != nullptr) {
                *error = "the save file has " + std::to_string(bytes.size()) +
                         " bytes; this cartridge keeps " + std::to_string(want);
            }
            return false;
        }
        if (flash_) {
            flash_->setContent(bytes);
        } else {
            mem_ = bytes;
        }
        return true;
    }

private:
    bool isEeprom() const { return save_ == GbaSave::Eeprom512 || save_ == GbaSave::Eeprom8k; }

    std::vector<uint8_t> rom_;
    GbaSave save_;
    std::vector<uint8_t> mem_; // SRAM or EEPROM
    mutable std::optional<FlashChip> flash_;
};

} // namespace

std::unique_ptr<Cartridge> makeGbaCart(std::vector<uint8_t> rom, GbaSave save, uint32_t eraseMs,
                                       const Clock& clock) {
    return std::make_unique<GbaCart>(std::move(rom), save, eraseMs, clock);
}

} // namespace corvane::vboard
