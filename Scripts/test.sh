#!/usr/bin/env bash
# Checks the include layering, builds the project, installs it into a
# temporary prefix and runs the whole test suite under a private X server
# (GUI tests need a display) with a private HOME for settings files.
set -euo pipefail
cd "$(dirname "$0")/.."
# No include may point from a layer to a higher one (a few seconds).
bash Scripts/check-layers.sh
bash Scripts/build.sh
BUILD_DIR="${QUORVEL_BUILD_DIR:-build}"
TEST_HOME="$(mktemp -d)"
INSTALL_DIR="$(mktemp -d)"
trap 'rm -rf "$TEST_HOME" "$INSTALL_DIR"' EXIT
# The install rule puts the program where its prefix says.
cmake --install "$BUILD_DIR" --prefix "$INSTALL_DIR" >/dev/null
test -x "$INSTALL_DIR/bin/QuorvelCLI"
# The orientation-marker models go beside it, where the program looks.
test -f "$INSTALL_DIR/share/quorvel/HelperData/3dHead.vtk"
test -f "$INSTALL_DIR/share/quorvel/HelperData/3dBody.vtk"
JOBS="${QUORVEL_JOBS:-$(nproc)}"
# The OpenGL the GUI and rendering tests get under the private X server.
xvfb-run -a -s "-screen 0 1280x1024x24" glxinfo -B | grep -E "OpenGL (renderer|core profile version)" || true
# -noreset: by default the X server starts over each time its last client
# leaves, and a test that connects meanwhile is refused (its GUI start fails).
HOME="$TEST_HOME" xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
  ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" "$@"
