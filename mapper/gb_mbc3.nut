// SPDX-License-Identifier: GPL-3.0-or-later
// MBC3 cartridges (GB/GBC).
//
// ROM: up to 2 MiB in 16 KiB banks; 0x2000-0x3FFF chooses the bank at
// 0x4000-0x7FFF (7 bits; 0 selects 1). Save: up to 32 KiB of RAM in 8 KiB
// banks at 0xA000-0xBFFF, enabled by 0x0A at 0x0000-0x1FFF, bank chosen by
// 0x4000-0x5FFF. The save file is the RAM as it is, bank after bank.
// Cartridges with more (4 MiB of ROM or 64 KiB of RAM) carry an MBC30:
// gb_mbc30.nut. The banking and the clock are shared with it (gb_common.nut).
// Clock: rtc_dump and rtc_write move its five registers S, M, H, DL, DH when
// the host asks for the clock beside the save.

const ROM_MAX = 0x200000;
const RAM_MAX = 0x8000;

function cpu_dump(d, size, unused) {
    check_size(size, ROM_MAX, "MBC3 cartridges hold at most 2 MiB of ROM (larger ones carry an MBC30)");
    mbc3_dump(d, size);
}

function save_dump(d, size, unused) {
    check_size(size, RAM_MAX, "MBC3 cartridges hold at most 32 KiB of save RAM (larger ones carry an MBC30)");
    mbc3_save(d, size, false);
}

function save_write(d, size, unused) {
    check_size(size, RAM_MAX, "MBC3 cartridges hold at most 32 KiB of save RAM (larger ones carry an MBC30)");
    mbc3_save(d, size, true);
}

function rtc_dump(d, count, unused) {
    mbc3_rtc_dump(d);
}

function rtc_write(d, count, unused) {
    mbc3_rtc_write(d);
}
