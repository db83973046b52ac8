#!/usr/bin/env bash
# Configures and builds the project into build/ (incremental, ccache-backed).
set -euo pipefail
cd "$(dirname "$0")/.."
bash Scripts/setup.sh
BUILD_DIR="${QUORVEL_BUILD_DIR:-build}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
# Paths relative to the checkout, so clones and build folders share entries.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
export CCACHE_NOHASHDIR=true
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-20G}"
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
JOBS="${QUORVEL_JOBS:-$(nproc)}"
cmake --build "$BUILD_DIR" -j "$JOBS"
