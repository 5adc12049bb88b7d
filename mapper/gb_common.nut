// SPDX-License-Identifier: GPL-3.0-or-later
// Shared by every GB/GBC controller script. The host runs this file first,
// from the same folder, then the controller's own script, which may replace
// any function defined here. It holds:
//   - the bank loops most controllers fit (dump_rom, move_ram);
//   - the MBC1 save banking (MBC1 and MBC1M) and the MBC3 family (MBC3 and
//     MBC30: banking and clock);
//   - the code that programs GB/GBC flash cartridges (cpu_erase, cpu_flash).
// No constants here: a constant may be declared once only, and the
// controller scripts declare their own.

// The bytes of the next step of a transfer of `size` from `pos`.
function span(size, pos, step) {
    local len = size - pos;
    return len > step ? step : len;
}

function check_size(size, max, message) {
    if (size > max)
        throw message;
}

// Reads `size` bytes of ROM in 16 KiB banks, bank after bank. map(d, bank)
// selects the bank and returns the bus address at which it shows (0x0000 or
// 0x4000).
function dump_rom(d, size, map) {
    local pos = 0;
    for (local bank = 0; pos < size; bank++) {
        local len = span(size, pos, 0x4000);
        cpu_read(d, map(d, bank), len);
        pos += len;
    }
}

// Reads (or, with write, writes) `size` bytes of save RAM in 8 KiB banks at
// 0xA000, bank after bank, as emulators keep it. map(d, bank) selects the
// bank; RAM must be enabled.
function move_ram(d, size, write, map) {
    local pos = 0;
    for (local bank = 0; pos < size; bank++) {
        local len = span(size, pos, 0x2000);
        map(d, bank);
        if (write)
            ram_write(d, 0xA000, len);
        else
            cpu_read(d, 0xA000, len);
        pos += len;
    }
}

// ---------------------------------------------------------------------------
// MBC1 save RAM (MBC1, MBC1M): up to 32 KiB in 8 KiB banks, enabled by 0x0A
// at 0x0000-0x1FFF; banks beyond the first need mode 1 (0x6000), the bank
// goes to 0x4000-0x5FFF.

function mbc1_save(d, size, write) {
    check_size(size, 0x8000, "MBC1 cartridges hold at most 32 KiB of save RAM");
    cpu_write(d, 0x0000, 0x0A, 0x6000, size > 0x2000 ? 1 : 0);
    move_ram(d, size, write, function(d, bank) { cpu_write(d, 0x4000, bank); });
    cpu_write(d, 0x4000, 0, 0x6000, 0, 0x0000, 0x00);
}

// ---------------------------------------------------------------------------
// The MBC3 family. 0x2000-0x3FFF chooses the ROM bank at 0x4000-0x7FFF (7
// bits on MBC3, 8 on MBC30; 0 selects 1); 0x4000-0x5FFF the RAM bank (0-3,
// 0-7 on MBC30) or a clock register (0x08-0x0C: S, M, H, DL, DH) at
// 0xA000-0xBFFF, enabled by 0x0A at 0x0000-0x1FFF. Writing 0x00 then 0x01 to
// 0x6000-0x7FFF latches the clock; reads give the latch, writes set the
// running clock.

function mbc3_dump(d, size) {
    dump_rom(d, size, function(d, bank) {
        if (bank == 0)
            return 0x0000;
        cpu_write(d, 0x2000, bank & 0xFF);
        return 0x4000;
    });
    cpu_write(d, 0x2000, 1);
}

function mbc3_save(d, size, write) {
    cpu_write(d, 0x0000, 0x0A);
    move_ram(d, size, write, function(d, bank) { cpu_write(d, 0x4000, bank); });
    cpu_write(d, 0x4000, 0, 0x0000, 0x00);
}

// The clock's five registers, latched, into the transfer buffer.
function mbc3_rtc_dump(d) {
    cpu_write(d, 0x0000, 0x0A, 0x6000, 0x00, 0x6000, 0x01);
    for (local r = 0x08; r <= 0x0C; r++) {
        cpu_write(d, 0x4000, r);
        buf_put(d, cpu_peek(d, 0xA000));
    }
    cpu_write(d, 0x4000, 0, 0x0000, 0x00);
}

// Sets the clock from five registers in the transfer buffer. The clock is
// halted while the others are written, then DH is written as given (running
// again unless its halt bit is set).
function mbc3_rtc_write(d) {
    local r = [];
    for (local i = 0; i < 5; i++)
        r.append(buf_get(d));
    cpu_write(d, 0x0000, 0x0A, 0x4000, 0x0C, 0xA000, r[4] | 0x40);
    for (local i = 0; i < 4; i++)
        cpu_write(d, 0x4000, 0x08 + i, 0xA000, r[i]);
    cpu_write(d, 0x4000, 0x0C, 0xA000, r[4]);
    cpu_write(d, 0x4000, 0, 0x0000, 0x00);
}

// ---------------------------------------------------------------------------
// GB/GBC flash cartridges (FLASH command). Their controller is
// MBC5-compatible whatever game they hold, so this code serves every
// controller script: ROM bank bit 8 at 0x3000, low 8 bits at 0x2000 (in this
// order: on a controller that decodes 0x2000-0x3FFF as one register the low
// byte written last is the one that stays), bank 0 fixed at 0x0000-0x3FFF.
// The chip speaks the AMD/JEDEC command set:
//   8-bit chip:              unlock 0x555 <- 0xAA, 0x2AA <- 0x55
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
    check_size(size, 0x800000, "GB flash cartridges hold at most 8 MiB");
    rom_flash_cfg(d, ::flash_wide);
    local pos = 0;
    for (local bank = 0; pos < size; bank++) {
        local len = span(size, pos, 0x4000);
        if (bank == 0) {
            rom_write(d, 0x0000, len);
        } else {
            cpu_write(d, 0x3000, (bank >> 8) & 1, 0x2000, bank & 0xFF);
            rom_write(d, 0x4000, len);
        }
        pos += len;
    }
    cpu_write(d, 0x3000, 0, 0x2000, 1, 0x0000, 0xF0);
}
