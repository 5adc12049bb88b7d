#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The Debian package: cpack makes it from the build, it unpacks into a
throw-away root (dpkg -x, as dpkg would install it), and the command-line
tool runs from there against the FUSE virtual board in a private mount
namespace (see tools/vboard/vboard.py).

Usage: deb_e2e.py --cpack-config CPackConfig.cmake --version X.Y --vboard PATH
                  --mkcart PATH --mapper-dir DIR [unittest args]
"""
import argparse
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tools" / "vboard"))
import vboard  # noqa: E402

ARGS = None
WORK = None


def read(path):
    with open(path, "rb") as f:
        return f.read()


class DebPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        out = os.path.join(WORK, "packages")
        subprocess.run(["cpack", "-G", "DEB", "--config", ARGS.cpack_config, "-B", out],
                       check=True, stdout=subprocess.DEVNULL)
        cls.deb = os.path.join(out, "corvane_%s_amd64.deb" % ARGS.version)
        cls.root = os.path.join(WORK, "root")
        subprocess.run(["dpkg", "-x", cls.deb, cls.root], check=True)
        cls.cli = os.path.join(cls.root, "usr", "bin", "corvane-cli")

    def field(self, name):
        return subprocess.run(["dpkg-deb", "-f", self.deb, name], check=True, capture_output=True,
                              text=True).stdout.strip()

    def test_control_fields(self):
        self.assertEqual(self.field("Package"), "corvane")
        self.assertEqual(self.field("Version"), ARGS.version)
        self.assertEqual(self.field("Architecture"), "amd64")
        depends = self.field("Depends")
        for library in ("libqt5widgets5", "libqt5gui5", "libgcrypt20", "zlib1g", "libblkid1"):
            self.assertIn(library, depends)
        self.assertIn("fonts-noto-cjk", self.field("Recommends"))

    def test_contents(self):
        usr = os.path.join(self.root, "usr")
        app = os.path.join(usr, "lib", "corvane")
        scripts = sorted(f for f in os.listdir(ARGS.mapper_dir) if f.endswith(".nut"))
        self.assertTrue(scripts)
        for script in scripts:
            self.assertEqual(read(os.path.join(app, "mapper", script)),
                             read(os.path.join(ARGS.mapper_dir, script)), script)
        for name in ("corvane", "corvane-cli"):
            self.assertTrue(os.access(os.path.join(app, name), os.X_OK), name)
            self.assertEqual(os.readlink(os.path.join(usr, "bin", name)), "../lib/corvane/" + name)
        for path in ("lib/corvane/translations/gb3_chs.qm", "lib/corvane/translations/gb3_jpn.qm",
                     "share/applications/corvane.desktop",
                     "share/icons/hicolor/256x256/apps/corvane.png",
                     "share/icons/hicolor/16x16/apps/corvane.png"):
            self.assertTrue(os.path.isfile(os.path.join(usr, path)), path)
        # Nothing of the development tools.
        self.assertFalse(os.path.exists(os.path.join(usr, "bin", "corvane-vboard")))

    def test_installed_tool_runs_against_a_board(self):
        version = subprocess.run([self.cli, "--version"], capture_output=True, text=True)
        self.assertEqual(version.stdout.strip(), "corvane-cli " + ARGS.version)
        image = os.path.join(WORK, "deb.gb")
        subprocess.run([ARGS.mkcart, "gb", "-o", image, "--mbc", "mbc1", "--rom-size", "64K",
                        "--title", "DEB TEST", "--force"], check=True, stdout=subprocess.DEVNULL)
        out = os.path.join(WORK, "deb.dump.gb")
        with vboard.Board(ARGS.vboard, "CORVANE", "--cart", image):
            info = subprocess.run([self.cli, "info"], capture_output=True, text=True)
            self.assertEqual(info.returncode, 0, info.stdout + info.stderr)
            self.assertIn("Board:      CORVANE at /media/CORVANE (firmware KRV_PCB02_FW303)",
                          info.stdout)
            self.assertIn("Title:      DEB TEST", info.stdout)
            # The scripts come from beside the installed program.
            dump = subprocess.run([self.cli, "dump-rom", out], capture_output=True, text=True)
            self.assertEqual(dump.returncode, 0, dump.stdout + dump.stderr)
        self.assertEqual(read(out), read(image))


def main():
    global ARGS, WORK
    parser = argparse.ArgumentParser()
    for name in ("cpack-config", "version", "vboard", "mkcart", "mapper-dir"):
        parser.add_argument("--" + name, required=True)
    ARGS, rest = parser.parse_known_args()
    vboard.enter_private_namespace("CORVANE_DEB_E2E_NAMESPACE")
    for name in ("cpack_config", "vboard", "mkcart", "mapper_dir"):
        setattr(ARGS, name, os.path.abspath(getattr(ARGS, name)))
    WORK = tempfile.mkdtemp(prefix="corvane-deb-e2e-")
    try:
        unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
    finally:
        shutil.rmtree(WORK, ignore_errors=True)


if __name__ == "__main__":
    main()
