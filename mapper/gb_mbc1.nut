// SPDX-License-Identifier: GPL-3.0-or-later
// MBC1 cartridges (GB/GBC).
//
// ROM: up to 2 MiB in 16 KiB banks. 0x2000-0x3FFF takes the low 5 bits of
// the bank (0 there selects 1), 0x4000-0x5FFF two more bits (bank bits 5-6,
// or the RAM bank), 0x6000-0x7FFF the mode. Banks 0x20, 0x40 and 0x60 cannot
// be reached at 0x4000-0x7FFF (their low bits are 0); in mode 1 the upper
// bits also move 0x0000-0x3FFF, which shows them there.
// Save: up to 32 KiB of RAM in 8 KiB banks (mbc1_save, gb_common.nut).
// MBC1M multi-game cartridges wire the bank bits differently: gb_mbc1m.nut.

const ROM_MAX = 0x200000;

function map_rom(d, bank) {
    if (bank == 0) {
        cpu_write(d, 0x6000, 0, 0x4000, 0);
        return 0x0000;
    }
    if ((bank & 0x1F) == 0) {
        cpu_write(d, 0x4000, bank >> 5, 0x6000, 1);
        return 0x0000;
    }
    cpu_write(d, 0x6000, 0, 0x2000, bank & 0x1F, 0x4000, bank >> 5);
    return 0x4000;
}

function cpu_dump(d, size, unused) {
    check_size(size, ROM_MAX, "MBC1 cartridges hold at most 2 MiB of ROM");
    dump_rom(d, size, map_rom);
    cpu_write(d, 0x6000, 0, 0x4000, 0, 0x2000, 1);
}

function save_dump(d, size, unused) {
    mbc1_save(d, size, false);
}

function save_write(d, size, unused) {
    mbc1_save(d, size, true);
}
