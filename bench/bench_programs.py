#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Benchmarks of the real programs against the FUSE virtual board.

Measured side by side in one run, inside a private mount namespace, on a board
that answers at USB high speed (corvane-vboard --usb high):
  - ROM dumps through corvane-cli, the whole process (a 32 MiB GBA ROM and an
    8 MiB MBC5 ROM), against plain uncached reads of the same bytes from the
    same mount (the command sectors those bytes need, then O_DIRECT reads of
    DUMP.ROM, files held open);
  - the Info command's time (corvane-cli info, the whole process);
  - the window program's start-up against a bare Qt dialog of the same size:
    from starting each under the same Xvfb until its window is mapped
    (xdotool waits for it), side by side.

Usage: bench_programs.py --cli PATH --vboard PATH --mkcart PATH
                         [--window PATH --bare PATH] [--runs N]
"""
import argparse
import mmap
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "tools" / "vboard"))
import vboard  # noqa: E402

SECTOR = 512


def _crc_table():
    table = []
    for i in range(256):
        crc = i << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) if crc & 0x8000 else crc << 1
        table.append(crc & 0xFFFF)
    return table


CRC_TABLE = _crc_table()


def crc16(data):
    crc = 0
    for b in data:
        crc = ((crc << 8) & 0xFFFF) ^ CRC_TABLE[(crc >> 8) ^ b]
    return crc


def sector(group, code, fields):
    """A sealed command sector; fields maps offset -> (width, value)."""
    s = bytearray(SECTOR)
    s[0], s[1], s[2] = 0x5A, group, code
    for offset, (width, value) in fields.items():
        s[offset:offset + width] = value.to_bytes(width, "little")
    crc = crc16(bytes(s[:510]))
    s[510], s[511] = crc >> 8, crc & 0xFF
    return bytes(s)


def gba_plan(size):
    """The command sectors and data-file reads a GBA ROM dump needs."""
    plan = [(sector(0xF0, 0x03, {}), None), (sector(0x03, 0x01, {}), None)]
    for at in range(0, size, 1 << 20):
        plan.append((sector(0x03, 0x06, {4: (3, at // 2)}), (0, 1 << 20)))
    return plan


def mbc5_plan(size):
    """The same for an MBC5 ROM: bank 0, then each bank switched in at 0x4000."""
    plan = [(sector(0xF0, 0x02, {}), None), (sector(0x02, 0x01, {}), (0, 0x4000))]
    for bank in range(1, size // 0x4000):
        plan.append((sector(0x02, 0x0D, {3: (2, 0x2000), 5: (1, bank & 0xFF)}) +
                     sector(0x02, 0x0D, {3: (2, 0x3000), 5: (1, bank >> 8)}), (0x4000, 0x4000)))
    return plan


def raw_dump(mount, plan):
    """Plain uncached reads: the planned command writes and O_DIRECT reads, on
    files opened once, into one buffer of the whole size."""
    total = sum(read[1] for _, read in plan if read)
    buf = mmap.mmap(-1, total)
    cmd = os.open(os.path.join(mount, "CMD.CMD"), os.O_WRONLY)
    data = os.open(os.path.join(mount, "DUMP.ROM"), os.O_RDONLY | os.O_DIRECT)
    try:
        at = 0
        for command, read in plan:
            os.pwrite(cmd, command, 0)
            if read:
                os.preadv(data, [memoryview(buf)[at:at + read[1]]], read[0])
                at += read[1]
    finally:
        os.close(cmd)
        os.close(data)


def timed(fn, runs):
    times = []
    for _ in range(runs):
        t0 = time.perf_counter()
        fn()
        times.append(time.perf_counter() - t0)
    return statistics.median(times)


def run(cmd, **kw):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, **kw)


def mapped(cmd, name, env):
    """Starts cmd and waits until a visible window called name is mapped;
    returns the seconds that took, the window's size, and the process."""
    t0 = time.perf_counter()
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", name],
                           env=env, check=True, capture_output=True, text=True, timeout=60)
    seconds = time.perf_counter() - t0
    window = found.stdout.split()[0]
    geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=env,
                              check=True, capture_output=True, text=True).stdout
    size = dict(line.split("=") for line in geometry.split())
    return seconds, (int(size["WIDTH"]), int(size["HEIGHT"])), proc


def stop(proc):
    proc.terminate()
    proc.wait(timeout=10)


def window_startup(window, bare, runs):
    """The window's start-up and a bare dialog's of the same size, in turn."""
    if not window or not bare or not shutil.which("Xvfb") or not shutil.which("xdotool"):
        return None
    display = ":77"
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x900x24", "-nolisten", "tcp"],
                            stderr=subprocess.DEVNULL)
    env = dict(os.environ, DISPLAY=display)
    env.pop("QT_QPA_PLATFORM", None)
    try:
        time.sleep(1.0)
        # Once each first, so that neither pays for a cold start alone.
        _, size, proc = mapped([window], "Corvane", env)
        stop(proc)
        stop(mapped([bare, str(size[0]), str(size[1])], "Bare dialog", env)[2])
        program, dialog = [], []
        for _ in range(runs):
            seconds, _, proc = mapped([window], "Corvane", env)
            stop(proc)
            program.append(seconds)
            seconds, _, proc = mapped([bare, str(size[0]), str(size[1])], "Bare dialog", env)
            stop(proc)
            dialog.append(seconds)
        return statistics.median(program), statistics.median(dialog), size
    finally:
        xvfb.terminate()
        xvfb.wait()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cli", required=True)
    ap.add_argument("--vboard", required=True)
    ap.add_argument("--mkcart", required=True)
    ap.add_argument("--window")
    ap.add_argument("--bare")
    ap.add_argument("--runs", type=int, default=3)
    args = ap.parse_args()
    vboard.enter_private_namespace("CORVANE_BENCH_NAMESPACE")
    # The real-time class, as the board's loop has it, for the plain reads and
    # (inherited) for the programs: the machine's other work stays out of the
    # figures. Both mostly wait for the board.
    try:
        os.sched_setscheduler(0, os.SCHED_FIFO, os.sched_param(1))
    except OSError:
        pass

    work = tempfile.mkdtemp(prefix="corvane-bench-")
    rows = []
    try:
        gba = os.path.join(work, "big.gba")
        gb = os.path.join(work, "big.gb")
        run([args.mkcart, "gba", "-o", gba, "--rom-size", "32M", "--save", "sram", "--code", "CVBE"])
        run([args.mkcart, "gb", "-o", gb, "--mbc", "mbc5", "--rom-size", "8M", "--ram-size", "32K"])
        # The dump goes to memory, so the disk's speed does not enter the figures.
        out = os.path.join("/dev/shm", "corvane-bench-dump.bin")
        cases = [
            ("GBA 32 MiB", gba, 32 << 20, gba_plan(32 << 20),
             ["--rom-size", "32M", "--save-kind", "sram", "--save-size", "32K"]),
            ("MBC5 8 MiB", gb, 8 << 20, mbc5_plan(8 << 20), []),
        ]
        info_time = None
        for name, image, size, plan, options in cases:
            board = vboard.Board(args.vboard, "BENCH", "--cart", image, "--usb", "high")
            try:
                cli = [args.cli, "--drive", board.mount, "-q"]
                raw_t = timed(lambda: raw_dump(board.mount, plan), args.runs)
                cli_t = timed(lambda: run(cli + ["dump-rom", out] + options), args.runs)
                if info_time is None:
                    info_time = timed(lambda: run([args.cli, "--drive", board.mount, "info"]),
                                      args.runs * 3)
                rows.append((name, size, raw_t, cli_t))
            finally:
                board.stop()
        startup = window_startup(args.window, args.bare, max(args.runs, 5))

        print("ROM dump through corvane-cli (whole process) against plain uncached reads, USB high"
              " speed (median of %d runs):" % args.runs)
        print("  %-12s %12s %12s %8s" % ("cartridge", "raw MiB/s", "cli MiB/s", "cli/raw"))
        for name, size, raw_t, cli_t in rows:
            mib = size / (1 << 20)
            print("  %-12s %12.1f %12.1f %8.2f" % (name, mib / raw_t, mib / cli_t, cli_t / raw_t))
        print("Info command (corvane-cli info, whole process, USB high speed): %.1f ms"
              % (info_time * 1000))
        if startup is None:
            print("Window start-up: not measured (needs the window program, the bare dialog, Xvfb"
                  " and xdotool)")
        else:
            program, dialog, size = startup
            print("Window start-up to a mapped window (Xvfb, median of %d): %.0f ms; a bare Qt"
                  " dialog of the same size (%dx%d): %.0f ms; ratio %.2f (goal <= 1.2)"
                  % (max(args.runs, 5), program * 1000, size[0], size[1], dialog * 1000,
                     program / dialog))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
