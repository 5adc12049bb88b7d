// SPDX-License-Identifier: GPL-3.0-or-later
// MBC1M: MBC1 multi-game cartridges (GB/GBC).
//
// The MBC1's 2-bit register drives ROM bank bits 4-5 here, not 5-6, and bit
// 4 of the 5-bit register is not connected: each game is 256 KiB (16 banks),
// game g's bank 0 is bank 16 * g. ROM: up to 1 MiB. Bank b shows at
// 0x4000-0x7FFF with the 2-bit register at b >> 4 and the 5-bit register at
// b & 0x0F; the first bank of each game (b & 0x0F is 0, which the MBC1 turns
// into 1) shows at 0x0000-0x3FFF in mode 1. The file is the ROM in bank
// order, the menu first. Save: as on the MBC1 (mbc1_save, gb_common.nut).

const ROM_MAX = 0x100000;

function map_rom(d, bank) {
    if ((bank & 0x0F) == 0) {
        cpu_write(d, 0x4000, bank >> 4, 0x6000, 1);
        return 0x0000;
    }
    cpu_write(d, 0x6000, 0, 0x4000, bank >> 4, 0x2000, bank & 0x0F);
    return 0x4000;
}

function cpu_dump(d, size, unused) {
    check_size(size, ROM_MAX, "MBC1M cartridges hold at most 1 MiB of ROM");
    dump_rom(d, size, map_rom);
    cpu_write(d, 0x6000, 0, 0x4000, 0, 0x2000, 1);
}

function save_dump(d, size, unused) {
    mbc1_save(d, size, false);
}

function save_write(d, size, unused) {
    mbc1_save(d, size, true);
}
