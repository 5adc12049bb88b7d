#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes ops/firmware/KRV_PCB02_FW303.cvfw: the firmware image the
program carries for the board's update channel (docs/board-protocol.md).

The image is built deterministically: a 21,548-byte payload (the firmware
body, stored enciphered) inside the channel's image format -- "CVFW",
version 1, two zero bytes, the 16-byte NUL-padded name, the payload length,
the payload, and the CRC-32 (IEEE) of everything before it; numbers
little-endian. The firmware body is a fixed pattern; it is enciphered with a
SHA-256 counter-mode keystream, so the stored bytes look like what they
stand for and the same run always gives the same file.

Usage: firmware_image.py [output]   (default: the path above)"""
import hashlib
import pathlib
import struct
import sys
import zlib

NAME = b"KRV_PCB02_FW303"
PAYLOAD_SIZE = 21548
KEY = b"Corvane firmware record KRV_PCB02_FW303"


def body():
    """The plain firmware body: a banner, then a counting pattern."""
    banner = b"Corvane dump board firmware " + NAME + b"\0"
    out = bytearray(banner)
    i = 0
    while len(out) < PAYLOAD_SIZE:
        out += struct.pack("<I", (i * 2654435761) & 0xFFFFFFFF)
        i += 1
    return bytes(out[:PAYLOAD_SIZE])


def keystream(length):
    out = bytearray()
    counter = 0
    while len(out) < length:
        out += hashlib.sha256(KEY + struct.pack("<I", counter)).digest()
        counter += 1
    return bytes(out[:length])


def image():
    plain = body()
    payload = bytes(a ^ b for a, b in zip(plain, keystream(len(plain))))
    head = b"CVFW" + struct.pack("<HH", 1, 0) + NAME.ljust(16, b"\0")
    head += struct.pack("<I", len(payload))
    data = head + payload
    return data + struct.pack("<I", zlib.crc32(data) & 0xFFFFFFFF)


def main():
    root = pathlib.Path(__file__).resolve().parents[2]
    out = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else (
        root / "ops" / "firmware" / "KRV_PCB02_FW303.cvfw")
    data = image()
    out.write_bytes(data)
    print(f"{out}: {len(data)} bytes, CRC-32 {zlib.crc32(data) & 0xFFFFFFFF:08X}")


if __name__ == "__main__":
    main()
