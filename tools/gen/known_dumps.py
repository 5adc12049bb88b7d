#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Builds the list of known good cartridge dumps (cart/data/known_dumps.tsv)
from MAME's software lists for Game Boy, Game Boy Color and Game Boy Advance
cartridges (hash/gameboy.xml, gbcolor.xml, gba.xml; licence CC0-1.0), as
installed by Debian's mame-data.

One line per cartridge ROM whose dump the list vouches for (a "rom" data
area holding one ROM with a SHA-1; bad dumps and missing dumps are left out),
sorted by SHA-1:

    sha1 <TAB> crc32 <TAB> size <TAB> system <TAB> description

system is GB, GBC or GBA. The program looks a fresh dump up by its SHA-1 to
tell the user that it matches a known good dump.

Usage:
    known_dumps.py [--hash-dir DIR] [--out PATH]   write the list
    known_dumps.py [--hash-dir DIR] --check PATH   compare with a committed list;
                                                   exit 1 on a difference, 77
                                                   when the lists are not installed
"""
import argparse
import pathlib
import sys
import xml.etree.ElementTree as ET

DEFAULT_DIR = "/usr/share/games/mame/hash"
LISTS = [("gameboy.xml", "GB"), ("gbcolor.xml", "GBC"), ("gba.xml", "GBA")]


def clean(text):
    return " ".join((text or "").split())


def entries(hash_dir):
    out = {}
    for file_name, system in LISTS:
        root = ET.parse(pathlib.Path(hash_dir) / file_name).getroot()
        for software in root.iter("software"):
            title = clean(software.findtext("description"))
            for area in software.iter("dataarea"):
                if area.get("name") != "rom":
                    continue
                roms = [r for r in area.iter("rom") if r.get("sha1")]
                if len(roms) != 1 or roms[0].get("status") in ("baddump", "nodump"):
                    continue
                rom = roms[0]
                sha1 = rom.get("sha1").lower()
                line = "\t".join([sha1, rom.get("crc", "").lower(), str(int(rom.get("size"), 0)),
                                  system, title])
                # The same dump listed twice (a clone, or a GB game also in the
                # colour list) keeps its first listing.
                out.setdefault(sha1, line)
    return "".join(out[k] + "\n" for k in sorted(out))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--hash-dir", default=DEFAULT_DIR)
    ap.add_argument("--out", default=str(pathlib.Path(__file__).resolve().parents[2] /
                                         "cart" / "data" / "known_dumps.tsv"))
    ap.add_argument("--check")
    args = ap.parse_args()
    if not all((pathlib.Path(args.hash_dir) / f).is_file() for f, _ in LISTS):
        print("MAME's software lists are not installed in %s (package mame-data)" % args.hash_dir)
        return 77 if args.check else 1
    text = entries(args.hash_dir)
    if args.check:
        committed = pathlib.Path(args.check).read_text(encoding="utf-8")
        if committed != text:
            old, new = committed.splitlines(), text.splitlines()
            for i, (a, b) in enumerate(zip(old, new)):
                if a != b:
                    print("line %d differs:\n  committed: %s\n  generated: %s" % (i + 1, a, b))
                    break
            print("%d committed lines, %d generated" % (len(old), len(new)))
            return 1
        print("known dumps list matches the software lists (%d dumps)" % text.count("\n"))
        return 0
    pathlib.Path(args.out).write_text(text, encoding="utf-8")
    print("%d dumps written to %s" % (text.count("\n"), args.out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
