#!/usr/bin/env bash
# Sets up, builds and runs Corvane.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$here/tools/build.sh"
echo "[quickstart] built into ${CORVANE_BUILD_DIR:-$here/build}"
