// SPDX-License-Identifier: GPL-3.0-or-later
// MBC7 cartridges (GB/GBC), those with the accelerometer.
//
// ROM: up to 2 MiB in 16 KiB banks; 0x2000-0x3FFF chooses the bank at
// 0x4000-0x7FFF.
// Save: a serial EEPROM driven bit by bit through 0xA080 (bit 7 CS, bit 6
// CLK, bit 1 DI, bit 0 DO) once both enables are set (0x0A at 0x0000-0x1FFF,
// 0x40 at 0x4000-0x5FFF): a 93LC56 of 128 16-bit words (256 bytes) or, on
// some games, a 93LC66 of 256 words (512 bytes); both take 8 address bits,
// the 93LC56 ignores the top one. The save file is the EEPROM's bytes, each
// word low byte first, as emulators keep it; the save size says which chip.
// A larger save size leaves the bytes after the first 512 untouched (a dump
// fills them with zeros, a write ignores them). A 256-byte dump reads on
// through the next 128 words: a 93LC56 wraps round to word 0 and gives the
// same words again, a 93LC66 gives its second half, and then the dump fails
// rather than keep half of the save.
//
// The standard natives cannot carry this protocol: they move cartridge bytes
// into the transfer buffer but never show one to the script, and the EEPROM
// answers one bit at a time in bit 0 of a bus byte. The save entry points
// therefore use the save extras cpu_peek (one bus byte to the script),
// buf_put and buf_get (one byte into or out of the transfer buffer), which
// the host binds for GB/GBC save operations only.

const ROM_MAX = 0x200000;
const EE = 0xA080;
const EE_BYTES = 512;
const EE_SMALL = 256;

function cpu_dump(d, size, unused) {
    check_size(size, ROM_MAX, "MBC7 cartridges hold at most 2 MiB of ROM");
    dump_rom(d, size, function(d, bank) {
        if (bank == 0)
            return 0x0000;
        cpu_write(d, 0x2000, bank);
        return 0x4000;
    });
    cpu_write(d, 0x2000, 1);
}

// Sends (address, value) pairs in order, eight to a cpu_write call.
function write_pairs(d, pairs) {
    for (local i = 0; i < pairs.len(); i += 16) {
        local args = [this, d];
        local end = i + 16 < pairs.len() ? i + 16 : pairs.len();
        for (local k = i; k < end; k++)
            args.append(pairs[k]);
        cpu_write.acall(args);
    }
}

// Appends `count` bits of value, most significant first: DI is set while CLK
// is low and taken by the EEPROM on the rising edge.
function ee_bits(pairs, value, count) {
    for (local i = count - 1; i >= 0; i--) {
        local di = ((value >> i) & 1) << 1;
        pairs.extend([EE, 0x80 | di, EE, 0xC0 | di]);
    }
}

// Selects the chip and sends start bit, 2-bit opcode and 8-bit address.
function ee_command(d, opcode, address) {
    local pairs = [EE, 0x00, EE, 0x80];
    ee_bits(pairs, (1 << 10) | (opcode << 8) | (address & 0xFF), 11);
    write_pairs(d, pairs);
}

function ee_open(d) {
    cpu_write(d, 0x0000, 0x0A, 0x4000, 0x40, EE, 0x00);
}

function ee_close(d) {
    cpu_write(d, EE, 0x00, 0x4000, 0x00, 0x0000, 0x00);
}

function ee_words(size) {
    return (size > EE_BYTES ? EE_BYTES : size) / 2;
}

// One 16-bit word of a running READ, most significant bit first.
function ee_read_word(d) {
    local value = 0;
    for (local b = 0; b < 16; b++) {
        cpu_write(d, EE, 0x80, EE, 0xC0);
        value = (value << 1) | (cpu_peek(d, EE) & 1);
    }
    return value;
}

function save_dump(d, size, unused) {
    local words = ee_words(size);
    ee_open(d);
    // READ from word 0; the EEPROM goes on with the next word for as long as
    // the clock runs. A dummy 0 comes before the first data bit, on the
    // command's last edge.
    ee_command(d, 2, 0);
    local first = [];
    for (local w = 0; w < words; w++) {
        local value = ee_read_word(d);
        first.append(value);
        buf_put(d, value & 0xFF);
        buf_put(d, value >> 8);
    }
    if (words == EE_SMALL / 2) {
        for (local w = 0; w < words; w++) {
            if (ee_read_word(d) != first[w]) {
                ee_close(d);
                throw "this MBC7 cartridge has a 512-byte EEPROM (93LC66): give a save size of 512";
            }
        }
    }
    ee_close(d);
}

// After a write the chip shows busy (DO 0) until the cell is programmed.
function ee_wait_ready(d) {
    cpu_write(d, EE, 0x00, EE, 0x80);
    for (local i = 0; i < 1000; i++) {
        if (cpu_peek(d, EE) & 1) {
            cpu_write(d, EE, 0x00);
            return;
        }
    }
    throw "the MBC7 EEPROM stays busy";
}

function save_write(d, size, unused) {
    local words = ee_words(size);
    ee_open(d);
    ee_command(d, 0, 0xC0); // EWEN: writes allowed
    cpu_write(d, EE, 0x00);
    for (local w = 0; w < words; w++) {
        local lo = buf_get(d);
        local hi = buf_get(d);
        local pairs = [EE, 0x00, EE, 0x80];
        ee_bits(pairs, (1 << 10) | (1 << 8) | w, 11); // WRITE word w
        ee_bits(pairs, (hi << 8) | lo, 16);
        write_pairs(d, pairs);
        ee_wait_ready(d);
    }
    ee_command(d, 0, 0x00); // EWDS: writes locked again
    ee_close(d);
}
