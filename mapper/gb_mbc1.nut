// MBC1 cartridges (GB/GBC).
//
// ROM: up to 2 MiB in 16 KiB banks. 0x2000-0x3FFF takes the low 5 bits of
// the bank (0 there selects 1), 0x4000-0x5FFF two more bits (bank bits 5-6,
// or the RAM bank), 0x6000-0x7FFF the mode. Banks 0x20, 0x40 and 0x60 cannot
// be reached at 0x4000-0x7FFF (their low bits are 0); in mode 1 the upper
// bits also move 0x0000-0x3FFF, which shows them there.
// Save: up to 32 KiB of RAM in 8 KiB banks at 0xA000-0xBFFF, enabled by 0x0A
// at 0x0000-0x1FFF; banks beyond the first need mode 1. The save file is the
// RAM as it is, bank after bank, as emulators keep it.
// MBC1M multi-game cartridges wire the bank bits differently and are not
// handled here.

const ROM_MAX = 0x200000;
const RAM_MAX = 0x8000;

function span(size, pos, step) {
    local len = size - pos;
    return len > step ? step : len;
}

function cpu_dump(d, size, unused) {
    if (size > ROM_MAX)
        throw "MBC1 cartridges hold at most 2 MiB of ROM";
    local pos = 0;
    local bank = 0;
    while (pos < size) {
        local len = span(size, pos, 0x4000);
        if (bank == 0) {
            cpu_write(d, 0x6000, 0, 0x4000, 0);
            cpu_read(d, 0x0000, len);
        } else if ((bank & 0x1F) == 0) {
            cpu_write(d, 0x4000, bank >> 5, 0x6000, 1);
            cpu_read(d, 0x0000, len);
        } else {
            cpu_write(d, 0x6000, 0, 0x2000, bank & 0x1F, 0x4000, bank >> 5);
            cpu_read(d, 0x4000, len);
        }
        pos += len;
        bank++;
    }
    cpu_write(d, 0x6000, 0, 0x4000, 0, 0x2000, 1);
}

function save_banks(d, size, write) {
    if (size > RAM_MAX)
        throw "MBC1 cartridges hold at most 32 KiB of save RAM";
    cpu_write(d, 0x0000, 0x0A, 0x6000, size > 0x2000 ? 1 : 0);
    local pos = 0;
    for (local bank = 0; pos < size; bank++) {
        local len = span(size, pos, 0x2000);
        cpu_write(d, 0x4000, bank);
        if (write)
            ram_write(d, 0xA000, len);
        else
            cpu_read(d, 0xA000, len);
        pos += len;
    }
    cpu_write(d, 0x4000, 0, 0x6000, 0, 0x0000, 0x00);
}

function save_dump(d, size, unused) {
    save_banks(d, size, false);
}

function save_write(d, size, unused) {
    save_banks(d, size, true);
}

// ---------------------------------------------------------------------------
// GB/GBC flash cartridges (FLASH command). Their controller is
// MBC5-compatible whatever game they hold, so the same code serves every
// controller script: ROM bank low 8 bits at 0x2000, bit 8 at 0x3000, bank 0
// fixed at 0x0000-0x3FFF. The chip speaks the AMD/JEDEC command set:
//   8-bit chip:            unlock 0x555 <- 0xAA, 0x2AA <- 0x55
//   16-bit chip (byte mode): unlock 0xAAA <- 0xAA, 0x555 <- 0x55
// chip erase = unlock, 0x80, unlock, 0x10 (at the first unlock address).
// The host waits after cpu_erase until address 0 reads 0xFF; rom_write lets
// the board run the program sequence per byte with the width that
// rom_flash_cfg chose.

flash_wide <- 0;

function cpu_erase(d, size, wide) {
    ::flash_wide = wide ? 1 : 0;
    if (::flash_wide) {
        cpu_write(d, 0x0000, 0xF0, 0xAAA, 0xAA, 0x555, 0x55, 0xAAA, 0x80,
                     0xAAA, 0xAA, 0x555, 0x55, 0xAAA, 0x10);
    } else {
        cpu_write(d, 0x0000, 0xF0, 0x555, 0xAA, 0x2AA, 0x55, 0x555, 0x80,
                     0x555, 0xAA, 0x2AA, 0x55, 0x555, 0x10);
    }
}

function cpu_flash(d, size, unused) {
    if (size > 0x800000)
        throw "GB flash cartridges hold at most 8 MiB";
    rom_flash_cfg(d, ::flash_wide);
    local pos = 0;
    local bank = 0;
    while (pos < size) {
        local len = size - pos;
        if (len > 0x4000)
            len = 0x4000;
        if (bank == 0) {
            rom_write(d, 0x0000, len);
        } else {
            cpu_write(d, 0x2000, bank & 0xFF, 0x3000, (bank >> 8) & 1);
            rom_write(d, 0x4000, len);
        }
        pos += len;
        bank++;
    }
    cpu_write(d, 0x2000, 1, 0x3000, 0, 0x0000, 0xF0);
}
