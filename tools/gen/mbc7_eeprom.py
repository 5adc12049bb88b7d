#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Builds the table of MBC7 cartridges whose serial EEPROM MAME's software
lists name (cart/data/mbc7_eeprom.inc) from hash/gameboy.xml and gbcolor.xml
(licence CC0-1.0), as installed by Debian's mame-data.

An MBC7 cartridge carries a 93LC56 (256 bytes) or a 93LC66 (512 bytes); the
header does not say which. The lists do: the slot "rom_mbc7_2k" or
"rom_mbc7_4k" (kilobits). The header of these games holds the four letters of
the serial (CGB-KCEJ-JPN: KCEJ) at 0x13F, so the table is keyed by them.

The output is a C++ initializer list, one row a line:

    {"KCEJ", 512}, // Command Master (Japan)

Usage:
    mbc7_eeprom.py [--hash-dir DIR] [--out PATH]   write the table
    mbc7_eeprom.py [--hash-dir DIR] --check PATH   compare with a committed table;
                                                   exit 1 on a difference, 77
                                                   when the lists are not installed
"""
import argparse
import pathlib
import re
import sys
import xml.etree.ElementTree as ET

DEFAULT_DIR = "/usr/share/games/mame/hash"
LISTS = ["gameboy.xml", "gbcolor.xml"]
SLOTS = {"rom_mbc7_2k": 256, "rom_mbc7_4k": 512}
HEADER = ("// The MBC7 cartridges of MAME's software lists with the size of their\n"
          "// EEPROM, by the game code at 0x13F. Made by tools/gen/mbc7_eeprom.py;\n"
          "// do not edit.\n")


def rows(hash_dir):
    out = {}
    for file_name in LISTS:
        root = ET.parse(pathlib.Path(hash_dir) / file_name).getroot()
        for software in root.iter("software"):
            slot = None
            for part in software.iter("part"):
                for feature in part.iter("feature"):
                    if feature.get("name") == "slot" and feature.get("value") in SLOTS:
                        slot = feature.get("value")
            if slot is None:
                continue
            title = " ".join((software.findtext("description") or "").split())
            for info in software.iter("info"):
                if info.get("name") != "serial":
                    continue
                for serial in info.get("value", "").split(","):
                    m = re.fullmatch(r"\s*[A-Z]{3}-([A-Z0-9]{4})-[A-Z]{3}\s*", serial)
                    if m:
                        out.setdefault(m.group(1), (SLOTS[slot], title))
    return HEADER + "".join('{"%s", %d}, // %s\n' % (code, size, title)
                            for code, (size, title) in sorted(out.items()))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--hash-dir", default=DEFAULT_DIR)
    ap.add_argument("--out", default=str(pathlib.Path(__file__).resolve().parents[2] /
                                         "cart" / "data" / "mbc7_eeprom.inc"))
    ap.add_argument("--check")
    args = ap.parse_args()
    if not all((pathlib.Path(args.hash_dir) / f).is_file() for f in LISTS):
        print("MAME's software lists are not installed in %s (package mame-data)" % args.hash_dir)
        return 77 if args.check else 1
    text = rows(args.hash_dir)
    if args.check:
        committed = pathlib.Path(args.check).read_text(encoding="utf-8")
        if committed != text:
            print("the committed MBC7 table differs from the software lists:")
            print(text)
            return 1
        print("MBC7 table matches the software lists (%d games)" % (text.count("\n") - 3))
        return 0
    pathlib.Path(args.out).write_text(text, encoding="utf-8")
    print("%d games written to %s" % (text.count("\n") - 3, args.out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
