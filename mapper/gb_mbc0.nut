// Cartridges without a controller (GB/GBC): 32 KiB of ROM on the bus at
// 0x0000-0x7FFF and, on some, 8 KiB of RAM at 0xA000-0xBFFF that needs no
// enable. The save file is the RAM as it is.

const ROM_MAX = 0x8000;
const RAM_MAX = 0x2000;

function cpu_dump(d, size, unused) {
    if (size > ROM_MAX)
        throw "cartridges without a controller hold at most 32 KiB of ROM";
    if (size > 0)
        cpu_read(d, 0x0000, size);
}

function save_dump(d, size, unused) {
    if (size > RAM_MAX)
        throw "cartridges without a controller hold at most 8 KiB of save RAM";
    if (size > 0)
        cpu_read(d, 0xA000, size);
}

function save_write(d, size, unused) {
    if (size > RAM_MAX)
        throw "cartridges without a controller hold at most 8 KiB of save RAM";
    if (size > 0)
        ram_write(d, 0xA000, size);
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
