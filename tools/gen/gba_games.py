#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Builds the GBA game table (cart/data/gba_games.bin) from MAME's GBA software
list, hash/gba.xml (licence CC0-1.0), as installed by Debian's mame-data.

Every software entry that has a serial gives one row of 250 bytes, in the
list's order:

    offset  width  field      source
         0    140  title      <description>
       140     10  year       <year>
       150     30  publisher  <publisher>
       180     40  codes      <info name="serial">
       220     10  romSize    size of the "rom" data area, in decimal
       230     20  saveType   value of the "slot" feature, empty where none

Each field is UTF-8 text, zero-terminated and padded with zero bytes, so it
holds at most width - 1 bytes; a text that does not fit is cut at a character
boundary. A codes field never loses a code: when the serial does not fit, it
is split at ", " and continued in further rows that repeat the other fields.

Slot values are read by the program with an ordered substring test over seven
keys. A slot that names a special cartridge rather than a save kind (such as
gba_boktai) is replaced by the key of the save chip that the entry's chip
features name, where they name one; rows that cannot be settled that way keep
the slot as it stands and are listed on standard output.

Usage:
    gba_games.py [--xml PATH] [--out PATH]   write the table
    gba_games.py [--xml PATH] --check PATH   compare with a committed table;
                                             exit 1 on a difference, 77 when
                                             the software list is not installed
"""
import argparse
import pathlib
import re
import sys
import xml.etree.ElementTree as ET

DEFAULT_XML = "/usr/share/games/mame/hash/gba.xml"
ROW_SIZE = 250
FIELDS = [  # name, width
    ("title", 140),
    ("year", 10),
    ("publisher", 30),
    ("codes", 40),
    ("romSize", 10),
    ("saveType", 20),
]
CODES_WIDTH = dict(FIELDS)["codes"]
SEPARATOR = ", "

# The program's save-type keys in the order it tests them, with the save kind
# and size each one stands for.
SAVE_KEYS = [
    ("gba_sram", "SRAM", 32768),
    ("gba_eeprom_4k", "EEPROM", 512),
    ("gba_eeprom_64k", "EEPROM", 8192),
    ("gba_eeprom", "EEPROM", 512),
    ("gba_flash_512", "FLASH", 65536),
    ("gba_flash_1m", "FLASH", 131072),
    ("gba_flash", "FLASH", 65536),
]

# What a slot name means on its own: gba_<kind>[_<size>][_<extra>...].
KIND_WORDS = {"sram": "SRAM", "eeprom": "EEPROM", "flash": "FLASH"}
SIZE_WORDS = {
    ("SRAM", None): 32768,
    ("EEPROM", None): 512,
    ("EEPROM", "4k"): 512,
    ("EEPROM", "64k"): 8192,
    ("FLASH", None): 65536,
    ("FLASH", "512"): 65536,
    ("FLASH", "1m"): 131072,
}
SIZE_TOKENS = {"4k", "64k", "512", "1m"}

# EEPROM parts on the "4K/64K EEPROM" boards carry a marking that tells the
# size; the list's own rows bear these out (checked in check_markings).
EEPROM_MARKINGS = {"9853": "gba_eeprom_4k", "9854": "gba_eeprom_64k"}


def key_for(slot):
    """The first save-type key contained in slot, in the program's order."""
    for key, kind, size in SAVE_KEYS:
        if key in slot:
            return key, kind, size
    return None


def meaning_of_name(slot):
    """The (kind, size) that a slot name such as gba_flash_1m_rtc states, or
    None when its name names no save kind."""
    words = slot.split("_")
    if len(words) < 2 or words[0] != "gba" or words[1] not in KIND_WORDS:
        return None
    kind = KIND_WORDS[words[1]]
    size_word = words[2] if len(words) > 2 and words[2] in SIZE_TOKENS else None
    size = SIZE_WORDS.get((kind, size_word))
    return (kind, size) if size else None


def chip_save_keys(part):
    """Save-type keys for the save chips named in a part's chip features."""
    keys = set()
    for feature in part.findall("feature"):
        if feature.get("name") == "slot":
            continue
        value = feature.get("value") or ""
        marking = re.search(r"\[([^\]]*)\]", value)
        marking = marking.group(1).strip() if marking else ""
        if re.search(r"\b256K (SRAM|FRAM)\b", value):
            # FRAM sits on the bus like SRAM; 256 Kbit is 32 KiB.
            keys.add("gba_sram")
        elif re.search(r"\bEEPROM\b", value):
            if re.search(r"\b4K/64K EEPROM\b", value):
                keys.add(EEPROM_MARKINGS.get(marking, "?"))
            elif re.search(r"\b64K EEPROM\b", value):
                keys.add("gba_eeprom_64k")
            elif re.search(r"\b4K EEPROM\b", value):
                keys.add("gba_eeprom_4k")
            else:
                keys.add("?")
        elif re.search(r"\bFLASH\b", value):
            if re.search(r"\b512K FLASH\b", value):
                keys.add("gba_flash_512")
            elif re.search(r"\b1M FLASH\b", value):
                keys.add("gba_flash_1m")
            else:
                keys.add("?")
    return keys


def cut(text, limit):
    """text as UTF-8, cut to at most limit bytes at a character boundary."""
    data = bytearray()
    for char in text:
        encoded = char.encode("utf-8")
        if len(data) + len(encoded) > limit:
            break
        data += encoded
    return bytes(data)


def field(text, width):
    return cut(text, width - 1).ljust(width, b"\0")


def split_codes(serial, notes):
    """The serial as one or more codes texts, each within the codes field."""
    limit = CODES_WIDTH - 1
    pieces = []
    for item in serial.split(SEPARATOR):
        if len(item.encode("utf-8")) > limit:
            notes.append(f"code cut to the field width: {item!r}")
            item = cut(item, limit).decode("utf-8")
        if pieces and len((pieces[-1] + SEPARATOR + item).encode("utf-8")) <= limit:
            pieces[-1] += SEPARATOR + item
        else:
            pieces.append(item)
    return pieces


def check_markings(root):
    """Warns where a row with a plain save key contradicts EEPROM_MARKINGS."""
    for software in root.findall("software"):
        for part in software.findall("part"):
            slots = [f.get("value") for f in part.findall("feature") if f.get("name") == "slot"]
            if not slots or slots[0] not in ("gba_eeprom_4k", "gba_eeprom_64k"):
                continue
            for feature in part.findall("feature"):
                m = re.search(r"4K/64K EEPROM \[([^\]]*)\]", feature.get("value") or "")
                if m and m.group(1) in EEPROM_MARKINGS and EEPROM_MARKINGS[m.group(1)] != slots[0]:
                    print(f"warning: {software.get('name')}: EEPROM [{m.group(1)}] "
                          f"with slot {slots[0]}", file=sys.stderr)


def settle_slot(name, slot, part, unsettled):
    """The saveType text for an entry's slot value."""
    if not slot:
        return ""
    found = key_for(slot)
    meaning = meaning_of_name(slot)
    if meaning:
        if not found or (found[1], found[2]) != meaning:
            unsettled.append((name, slot, "the program would read this slot as "
                              f"{found[1:] if found else 'no save'}, its name says {meaning}"))
        return slot
    if found:
        unsettled.append((name, slot, f"the name states no save kind, yet it contains {found[0]}"))
        return slot
    keys = chip_save_keys(part)
    if len(keys) == 1 and "?" not in keys:
        return keys.pop()
    reason = ("no save chip named in its chip features" if not keys else
              "chip features do not settle the save kind: " + ", ".join(sorted(keys)))
    unsettled.append((name, slot, reason))
    return slot


def build(xml_path):
    root = ET.parse(xml_path).getroot()
    check_markings(root)
    rows = []
    entries = 0
    unsettled = []
    notes = []
    for software in root.findall("software"):
        serial = None
        for info in software.findall("info"):
            if info.get("name") == "serial":
                serial = info.get("value")
                break
        if not serial:
            continue
        entries += 1
        name = software.get("name")
        parts = software.findall("part")
        if len(parts) != 1:
            notes.append(f"{name}: {len(parts)} parts, the first one is used")
        part = parts[0]
        rom_size = 0
        for area in part.findall("dataarea"):
            if area.get("name") == "rom":
                rom_size = int(area.get("size"), 0)
        if rom_size <= 0:
            notes.append(f"{name}: no ROM data area size")
        slots = [f.get("value") for f in part.findall("feature") if f.get("name") == "slot"]
        save = settle_slot(name, slots[0] if slots else "", part, unsettled)
        fixed = {
            "title": software.findtext("description") or "",
            "year": software.findtext("year") or "",
            "publisher": software.findtext("publisher") or "",
            "romSize": str(rom_size),
            "saveType": save,
        }
        for key in ("title", "year", "publisher", "romSize", "saveType"):
            width = dict(FIELDS)[key]
            if len(fixed[key].encode("utf-8")) > width - 1:
                notes.append(f"{name}: {key} cut to {width - 1} bytes")
        for codes in split_codes(serial, notes):
            values = dict(fixed, codes=codes)
            rows.append(b"".join(field(values[key], width) for key, width in FIELDS))
    for row in rows:
        assert len(row) == ROW_SIZE
    return b"".join(rows), entries, len(rows), unsettled, notes


def describe(table, row):
    """A row's fields as text, for the difference report."""
    data = table[row * ROW_SIZE:(row + 1) * ROW_SIZE]
    texts, offset = [], 0
    for _, width in FIELDS:
        texts.append(data[offset:offset + width].rstrip(b"\0").decode("utf-8", "replace")
                     .replace("\0", "\\0"))
        offset += width
    return " | ".join(texts)


def main():
    repo = pathlib.Path(__file__).resolve().parents[2]
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--xml", default=DEFAULT_XML, help="MAME's hash/gba.xml")
    parser.add_argument("--out", default=str(repo / "cart" / "data" / "gba_games.bin"))
    parser.add_argument("--check", metavar="PATH", help="compare with PATH instead of writing")
    args = parser.parse_args()

    if not pathlib.Path(args.xml).is_file():
        message = f"{args.xml} is not installed (Debian package mame-data)"
        if args.check:
            print(f"SKIPPED: {message}; the table cannot be regenerated here")
            return 77
        print(f"error: {message}", file=sys.stderr)
        return 1

    data, entries, row_count, unsettled, notes = build(args.xml)
    print(f"{entries} entries with a serial, {row_count} rows, {len(data)} bytes")
    for note in notes:
        print(f"note: {note}")
    for name, slot, reason in unsettled:
        print(f"unsettled save type: {name} ({slot}): {reason}")

    if args.check:
        committed = pathlib.Path(args.check).read_bytes()
        if committed == data:
            print(f"{args.check} matches the software list")
            return 0
        print(f"{args.check} differs from the table generated from {args.xml}")
        print(f"  committed: {len(committed)} bytes, generated: {len(data)} bytes")
        for offset in range(min(len(committed), len(data))):
            if committed[offset] != data[offset]:
                row = offset // ROW_SIZE
                print(f"  first difference at byte {offset} (row {row})")
                print(f"  committed row: {describe(committed, row)}")
                print(f"  generated row: {describe(data, row)}")
                break
        print("  run tools/gen/gba_games.py to regenerate it")
        return 1

    out = pathlib.Path(args.out)
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_bytes(data)
    print(f"wrote {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
