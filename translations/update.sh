#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Brings the translation sources up to date with the program's texts: runs
# lupdate over every directory with translatable texts (the window, the
# workers and the script host) into gb3_chs.ts and gb3_jpn.ts. New texts come
# in unfinished; translate them (Qt Linguist, or by hand) before committing.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
lupdate -silent -no-obsolete -locations none -extensions cpp,h -I "$here" \
    app ui workers script ops \
    -ts translations/gb3_chs.ts translations/gb3_jpn.ts
