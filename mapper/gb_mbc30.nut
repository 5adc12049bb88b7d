// SPDX-License-Identifier: GPL-3.0-or-later
// MBC30 cartridges (GB/GBC): the MBC3 with one more bank bit each way, as in
// the Japanese Crystal version.
//
// ROM: up to 4 MiB in 16 KiB banks; 0x2000-0x3FFF chooses the bank at
// 0x4000-0x7FFF (8 bits; 0 selects 1). Save: up to 64 KiB of RAM in 8 KiB
// banks (0-7 at 0x4000-0x5FFF). Banking and clock as on the MBC3
// (gb_common.nut).

const ROM_MAX = 0x400000;
const RAM_MAX = 0x10000;

function cpu_dump(d, size, unused) {
    check_size(size, ROM_MAX, "MBC30 cartridges hold at most 4 MiB of ROM");
    mbc3_dump(d, size);
}

function save_dump(d, size, unused) {
    check_size(size, RAM_MAX, "MBC30 cartridges hold at most 64 KiB of save RAM");
    mbc3_save(d, size, false);
}

function save_write(d, size, unused) {
    check_size(size, RAM_MAX, "MBC30 cartridges hold at most 64 KiB of save RAM");
    mbc3_save(d, size, true);
}

function rtc_dump(d, count, unused) {
    mbc3_rtc_dump(d);
}

function rtc_write(d, count, unused) {
    mbc3_rtc_write(d);
}
