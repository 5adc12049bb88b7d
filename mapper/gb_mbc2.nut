// MBC2 cartridges (GB/GBC).
//
// ROM: up to 256 KiB in 16 KiB banks. Writes to 0x0000-0x3FFF go to the RAM
// enable when address bit 8 is 0 (0x0A enables) and to the ROM bank (4 bits,
// 0 selects 1) when it is 1.
// Save: the controller's own 512 x 4-bit RAM at 0xA000-0xA1FF, mirrored up to
// 0xBFFF; the upper nibble of every byte reads as 1s. The save file holds one
// nibble per byte, 512 bytes, as the bus shows them (emulators read the low
// nibble). A larger save size reads the mirrors after the first 512 bytes;
// a write stores the first 512 bytes of the file.

const ROM_MAX = 0x40000;

function cpu_dump(d, size, unused) {
    if (size > ROM_MAX)
        throw "MBC2 cartridges hold at most 256 KiB of ROM";
    local pos = 0;
    local bank = 0;
    while (pos < size) {
        local len = size - pos;
        if (len > 0x4000)
            len = 0x4000;
        if (bank == 0) {
            cpu_read(d, 0x0000, len);
        } else {
            cpu_write(d, 0x2100, bank);
            cpu_read(d, 0x4000, len);
        }
        pos += len;
        bank++;
    }
    cpu_write(d, 0x2100, 1);
}

function save_dump(d, size, unused) {
    if (size > 0x2000)
        throw "MBC2 save memory is 512 nibbles (its mirrors end at 8 KiB)";
    cpu_write(d, 0x0000, 0x0A);
    if (size > 0)
        cpu_read(d, 0xA000, size);
    cpu_write(d, 0x0000, 0x00);
}

function save_write(d, size, unused) {
    cpu_write(d, 0x0000, 0x0A);
    ram_write(d, 0xA000, size > 512 ? 512 : size);
    cpu_write(d, 0x0000, 0x00);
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
