#!/usr/bin/env bash
# Builds the project with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-sanitize/ and runs the whole test suite there, as Scripts/test.sh does
# (private X server, private HOME). Any sanitizer report fails its test, and
# any failing test makes this script exit non-zero.
#
# g++ builds everything: Debian's ITK headers refuse clang.
set -euo pipefail
cd "$(dirname "$0")/.."
bash Scripts/setup.sh
BUILD_DIR="${QUORVEL_SANITIZE_DIR:-build-sanitize}"
source Scripts/ccache-env.sh
SAN_FLAGS="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
# Configured on every run, so the folder always has these settings.
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
  -DCMAKE_C_FLAGS="$SAN_FLAGS" -DCMAKE_CXX_FLAGS="$SAN_FLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="$SAN_FLAGS" -DCMAKE_SHARED_LINKER_FLAGS="$SAN_FLAGS" \
  -DCMAKE_MODULE_LINKER_FLAGS="$SAN_FLAGS" \
  -DQUORVEL_TEST_TIMEOUT=600
JOBS="${QUORVEL_JOBS:-$(nproc)}"
cmake --build "$BUILD_DIR" -j "$JOBS"

# Every test program (QuorvelCLI too, which the Python end-to-end test runs)
# links the sanitizer runtimes itself, so the options below reach them
# through the environment; Python and the other tools it runs are not
# instrumented and ignore them.
# - detect_leaks: leak check at exit; only third-party start-up leaks are
#   suppressed, each one commented in the suppressions file.
# - fast_unwind_on_malloc=0: full allocation stacks through the system
#   libraries (built without frame pointers), which the suppressions match.
export ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/Scripts/sanitize-lsan.supp"
TEST_HOME="$(mktemp -d)"
trap 'rm -rf "$TEST_HOME"' EXIT
# -noreset: see Scripts/test.sh.
HOME="$TEST_HOME" xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
  ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" "$@"
