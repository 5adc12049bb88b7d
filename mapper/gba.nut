// SPDX-License-Identifier: GPL-3.0-or-later
// GBA cartridges.
//
// ROM: up to 32 MiB. The board's GBA ROM read takes its address in 16-bit
// units, so a byte address is halved; one read moves at most 1 MiB.
// Save: the host has chosen the save access from the save kind and size
// (SRAM, FLASH 64/128 KiB, EEPROM 512 B/8 KiB); every kind takes byte
// addresses from 0. A FLASH save has been erased by the host before
// save_write runs. The save file is the save memory as it is, as emulators
// keep it. Saves above 8 KiB (SRAM and FLASH) go in 4 KiB pieces so progress
// moves; EEPROM saves (512 bytes or 8 KiB) go in one piece.

const ROM_MAX = 0x2000000;
const ROM_STEP = 0x100000;
const SAVE_STEP = 0x1000;

function cpu_dump(d, size, unused) {
    if (size > ROM_MAX)
        throw "GBA cartridges hold at most 32 MiB of ROM";
    for (local pos = 0; pos < size; pos += ROM_STEP) {
        local len = size - pos;
        if (len > ROM_STEP)
            len = ROM_STEP;
        cpu_read(d, pos / 2, len);
    }
}

function save_dump(d, size, unused) {
    if (size <= 0x2000) {
        ram_read(d, 0, size);
        return;
    }
    for (local pos = 0; pos < size; pos += SAVE_STEP) {
        local len = size - pos;
        ram_read(d, pos, len > SAVE_STEP ? SAVE_STEP : len);
    }
}

function save_write(d, size, unused) {
    if (size <= 0x2000) {
        ram_write(d, 0, size);
        return;
    }
    for (local pos = 0; pos < size; pos += SAVE_STEP) {
        local len = size - pos;
        ram_write(d, pos, len > SAVE_STEP ? SAVE_STEP : len);
    }
}
