#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""End-to-end tests of the Windows window program under Wine on Xvfb against
the FUSE virtual board, shown to Wine as the removable drive F: (the drives
and the prefix as in wine_e2e.py).

corvane-window-drive.exe runs the program's own main dialog with the Windows
platform plugin: it clicks Info and the commands, and answers the file dialog
through the pages' file dialog seam (Wine's file dialog cannot be driven
reliably); the drive scan and every exchange with the board are the real
ones. corvane.exe itself is taken from the zip package, checked for DLLs it
would need beyond the system's, and started in each language.

With --shots DIR (or CORVANE_WINDOW_SHOTS), pictures of the window in
English, Chinese and Japanese are left there, for a look by eye.

Usage: wine_window_e2e.py --window corvane.exe --window-drive corvane-window-drive.exe
           --wine WINE --vboard PATH --mkcart PATH --cpack-config CPackConfig.cmake
           --version VERSION [--objdump OBJDUMP] [--shots DIR] [unittest args]
"""
import argparse
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tools" / "vboard"))
import vboard  # noqa: E402
import wine_e2e as w  # noqa: E402

ARGS = None
DISPLAY = None

# DLLs that come with every Windows (Qt's Windows platform plugin and the
# runtime call into these); anything else would have to travel in the zip.
SYSTEM_DLLS = {
    "advapi32.dll", "comdlg32.dll", "d3d9.dll", "dwmapi.dll", "gdi32.dll", "imm32.dll",
    "kernel32.dll", "msvcrt.dll", "netapi32.dll", "ole32.dll", "oleaut32.dll", "setupapi.dll",
    "shell32.dll", "shlwapi.dll", "user32.dll", "userenv.dll", "uxtheme.dll", "version.dll",
    "winmm.dll", "ws2_32.dll", "wtsapi32.dll", "mpr.dll", "dwrite.dll", "d2d1.dll",
    "shcore.dll", "crypt32.dll", "bcrypt.dll", "secur32.dll", "iphlpapi.dll",
}


def read(path):
    with open(path, "rb") as f:
        return f.read()


def start_xvfb(work):
    """An X server of our own; its display number comes back on a pipe."""
    read_fd, write_fd = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x900x24",
                             "-nolisten", "tcp"], pass_fds=(write_fd,),
                            stdout=subprocess.DEVNULL, stderr=open(os.path.join(work, "xvfb.log"), "w"))
    os.close(write_fd)
    with os.fdopen(read_fd) as f:
        number = f.readline().strip()
    if not number:
        proc.kill()
        raise RuntimeError("Xvfb did not start")
    return proc, ":" + number


def env():
    return dict(w.wine_env(), DISPLAY=DISPLAY)


def start_wine():
    """Wine's server and services up, for the drives as they are now (see
    wine_e2e.start_wine)."""
    w.wineserver("-p")
    subprocess.run([w.TOOLS["wine"], "cmd", "/c", "exit"], env=env(), check=True,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=300)


def drive(*steps, exe=None, shot=None):
    run_env = env()
    if shot:
        run_env["CORVANE_DRIVE_SHOT"] = w.winpath(shot)
    r = subprocess.run([w.TOOLS["wine"], exe or ARGS.window_drive, *steps], capture_output=True,
                       env=run_env, timeout=600)
    r.stdout = r.stdout.decode("utf-8", "replace")
    r.stderr = r.stderr.decode("utf-8", "replace")
    return r


def dlls(exe):
    imports = subprocess.run([ARGS.objdump, "-p", exe], check=True, capture_output=True,
                             text=True).stdout
    return {line.split(":", 1)[1].strip().lower() for line in imports.splitlines()
            if "DLL Name:" in line}


class Window(unittest.TestCase):
    """A GB cartridge with a save on the board at F:."""

    @classmethod
    def setUpClass(cls):
        cls.image = os.path.join(w.WORK, "gb.gb")
        # Large enough that Cancel comes while the dump still runs.
        w.mkcart("gb", "-o", cls.image, "--mbc", "mbc5", "--rom-size", "4M", "--ram-size", "32K",
                 "--sav", "--title", "WINE WINDOW")
        cls.board = w.Board("CORVANE", "--cart", cls.image)
        start_wine()

    @classmethod
    def tearDownClass(cls):
        w.stop_wineserver()
        cls.board.stop()

    def path(self, *names):
        return os.path.join(w.WORK, *names)

    def ok(self, result):
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        return result

    def test_info_dump_save_round_trip_and_cancel(self):
        rom = self.path("dump \u5b58.gb")
        save = self.path("save.sav")
        log = self.ok(drive("dump", w.winpath(rom), "read-ram", w.winpath(save))).stdout
        self.assertIn("WINE WINDOW", log)
        self.assertIn("Board location: F", log)
        self.assertEqual(read(rom), read(self.image))
        self.assertEqual(read(save), read(self.image[:-3] + ".sav"))

        # A new save written through the window comes back byte for byte.
        fresh = self.path("fresh.sav")
        with open(fresh, "wb") as f:
            f.write(os.urandom(32768))
        again = self.path("again.sav")
        self.ok(drive("write-ram", w.winpath(fresh), "read-ram", w.winpath(again)))
        self.assertEqual(read(again), read(fresh))

        # Cancel during a dump keeps the file that was there.
        old = b"the old file\n"
        with open(rom, "wb") as f:
            f.write(old)
        result = self.ok(drive("cancel-dump", w.winpath(rom)))
        self.assertEqual(read(rom), old, result.stdout)
        leftovers = [n for n in os.listdir(w.WORK) if n.startswith("dump ") and n != os.path.basename(rom)]
        self.assertEqual(leftovers, [])

    def test_zip_holds_one_program_with_its_files(self):
        out = self.path("packages")
        subprocess.run(["cpack", "-G", "ZIP", "--config", ARGS.cpack_config, "-B", out],
                       check=True, stdout=subprocess.DEVNULL)
        name = "corvane-%s-win64" % ARGS.version
        folder = self.path("Programme")
        with zipfile.ZipFile(os.path.join(out, name + ".zip")) as z:
            names = {n[len(name) + 1:] for n in z.namelist() if not n.endswith("/")}
            z.extractall(folder)
        for expected in ("corvane.exe", "corvane-cli.exe", "translations/gb3_chs.qm",
                         "translations/gb3_jpn.qm", "translations/qtbase_zh_CN.qm",
                         "translations/qtbase_ja.qm", "LICENSES/LICENSE",
                         "LICENSES/Qt-LGPL-3.0.txt", "LICENSES/SOURCES.txt",
                         "LICENSES/THIRD-PARTY-NOTICES.txt"):
            self.assertIn(expected, names)
        self.assertTrue(any(n.startswith("mapper/") for n in names))
        self.assertFalse([n for n in names if n.lower().endswith(".dll")])
        top = os.path.join(folder, name)
        for exe in ("corvane.exe", "corvane-cli.exe"):
            with self.subTest(exe=exe):
                found = dlls(os.path.join(top, exe))
                self.assertTrue(found)
                self.assertLessEqual(found, SYSTEM_DLLS)

        # corvane.exe comes up in each language and stays up.
        for lang, qm in (("en", None), ("zh", "gb3_chs.qm"), ("ja", "gb3_jpn.qm")):
            with self.subTest(lang=lang):
                for old in ("gb3_chs.qm", "gb3_jpn.qm"):
                    if os.path.exists(os.path.join(top, old)):
                        os.remove(os.path.join(top, old))
                if qm:
                    shutil.copy(os.path.join(top, "translations", qm), top)
                proc = subprocess.Popen([w.TOOLS["wine"], os.path.join(top, "corvane.exe")],
                                        env=env(), stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
                try:
                    time.sleep(8)
                    self.assertIsNone(proc.poll(), "corvane.exe ended early")
                    if ARGS.shots:
                        subprocess.run(["import", "-display", DISPLAY, "-window", "root",
                                        os.path.join(ARGS.shots, "corvane-%s.png" % lang)],
                                       check=True)
                finally:
                    proc.kill()
                    proc.wait()
                    w.wineserver("-k", "-w")
                    start_wine()

    def test_pictures_after_info_and_dump(self):
        if not ARGS.shots:
            self.skipTest("no --shots folder")
        folder = self.path("shots")
        os.makedirs(folder)
        for f in os.listdir(os.path.dirname(ARGS.window_drive)):
            if f == "mapper":
                shutil.copytree(os.path.join(os.path.dirname(ARGS.window_drive), f),
                                os.path.join(folder, f))
        exe = os.path.join(folder, "corvane-window-drive.exe")
        shutil.copy(ARGS.window_drive, exe)
        qm_dir = os.path.join(os.path.dirname(ARGS.window), "translations")
        for lang, qm in (("en", None), ("zh", "gb3_chs.qm"), ("ja", "gb3_jpn.qm")):
            for old in ("gb3_chs.qm", "gb3_jpn.qm", "qtbase_zh_CN.qm", "qtbase_ja.qm"):
                if os.path.exists(os.path.join(folder, old)):
                    os.remove(os.path.join(folder, old))
            if qm:
                shutil.copy(os.path.join(qm_dir, qm), folder)
            shot = os.path.join(ARGS.shots, "window-%s.png" % lang)
            self.ok(drive("dump", w.winpath(self.path("shot.gb")), exe=exe, shot=shot))
            self.assertTrue(os.path.getsize(shot) > 0)


def main():
    global ARGS, DISPLAY
    parser = argparse.ArgumentParser()
    for name in ("window", "window-drive", "wine", "vboard", "mkcart", "cpack-config", "version"):
        parser.add_argument("--" + name, required=True)
    parser.add_argument("--objdump", default="x86_64-w64-mingw32-objdump")
    parser.add_argument("--shots", default=os.environ.get("CORVANE_WINDOW_SHOTS"))
    ARGS, rest = parser.parse_known_args()
    if shutil.which("Xvfb") is None:
        print("SKIP: needs Xvfb")
        sys.exit(vboard.SKIP)
    vboard.enter_private_namespace("CORVANE_WINE_WINDOW_E2E_NAMESPACE")
    for name in ("window", "window_drive"):
        setattr(ARGS, name, os.path.abspath(getattr(ARGS, name)))
    if ARGS.shots:
        ARGS.shots = os.path.abspath(ARGS.shots)
        os.makedirs(ARGS.shots, exist_ok=True)
    w.TOOLS.update(exe=ARGS.window, wine=ARGS.wine, vboard=os.path.abspath(ARGS.vboard),
                   mkcart=os.path.abspath(ARGS.mkcart))
    w.WORK = tempfile.mkdtemp(prefix="corvane-wine-window-")
    w.PREFIX = os.path.join(w.WORK, "prefix")
    xvfb, DISPLAY = start_xvfb(w.WORK)
    try:
        w.make_prefix()
        program = unittest.main(argv=[sys.argv[0], *rest], verbosity=2, exit=False)
        ok = program.result.wasSuccessful()
    finally:
        w.stop_wineserver()
        xvfb.kill()
        xvfb.wait()
        shutil.rmtree(w.WORK, ignore_errors=True)
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
