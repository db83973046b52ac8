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
# g++ leaves float-cast-overflow (a double out of an integer's range) out of
# "undefined", so it is named; every check is fatal.
SAN_FLAGS="-fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer"
SAN_FLAGS+=" -fno-sanitize-recover=undefined,float-cast-overflow"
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
# - detect_leaks: leak check at exit; only third-party memory is suppressed,
#   each entry commented in the suppressions file.
# - fast_unwind_on_malloc is left at its default (1: frame pointers). The slow
#   unwinder deadlocks every process that renders: llvmpipe's JIT registers
#   its code's frames with libgcc, whose frame lookup calls malloc while it
#   holds its lock, and ASan's malloc then unwinds into that lock again. Our
#   code keeps its frame pointers, so its allocation stacks are whole; in the
#   system libraries (no frame pointers) a stack often ends at their first
#   frame, which still names the library.
export ASAN_OPTIONS="detect_leaks=1:verify_asan_link_order=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/Scripts/sanitize-lsan.supp"
# Mesa's driver (llvmpipe, with LLVM) is unloaded when a test closes its last
# display or EGL context. What it keeps for the life of the process then looks
# leaked, inside an "<unknown module>" that no suppression can name. Loaded
# at start, it is never unloaded: its globals keep that memory reachable and
# nothing of it is reported. All of Mesa's DRI drivers are one file, so this
# one serves GLX and EGL alike. Preloading puts it ahead of the ASan runtime
# in the library order, whose check verify_asan_link_order=0 turns off (the
# driver defines none of the functions that ASan intercepts).
MESA_DRIVER="/usr/lib/$(gcc -dumpmachine)/dri/swrast_dri.so"
test -f "$MESA_DRIVER"
# GTK's accessibility bridge keeps a D-Bus connection for the process, whose
# buffers the fast unwinder cannot trace back to the bridge; the tests need
# no accessibility, so GTK does not start it.
export NO_AT_BRIDGE=1
TEST_HOME="$(mktemp -d)"
trap 'rm -rf "$TEST_HOME"' EXIT
# -noreset: see Scripts/test.sh.
# The driver is preloaded for ctest and what it starts, not for the X server.
HOME="$TEST_HOME" xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
  env LD_PRELOAD="$MESA_DRIVER" ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" "$@"
