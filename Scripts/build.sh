#!/usr/bin/env bash
# Configures and builds the project into build/ (incremental, ccache-backed).
# With arguments, builds only those targets and what they link
# (e.g. `bash Scripts/build.sh QuorvelCLI`); without, every target.
set -euo pipefail
cd "$(dirname "$0")/.."
bash Scripts/setup.sh
BUILD_DIR="${QUORVEL_BUILD_DIR:-build}"
source Scripts/ccache-env.sh
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
JOBS="${QUORVEL_JOBS:-$(nproc)}"
if [ "$#" -gt 0 ]; then
  cmake --build "$BUILD_DIR" -j "$JOBS" --target "$@"
else
  cmake --build "$BUILD_DIR" -j "$JOBS"
fi
