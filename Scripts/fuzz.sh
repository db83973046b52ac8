#!/usr/bin/env bash
# Builds the libFuzzer targets into build-fuzz/ (clang, sanitizers, ccache)
# and runs each for SECONDS (default 60) on a working copy of its seed
# corpus with its dictionary. Usage:
#   Scripts/fuzz.sh [SECONDS] [TARGET...]      (targets: names in Fuzz/CMakeLists.txt)
# QUORVEL_FUZZ_JOBS runs that many targets at once (default 1, at most the
# core count); QUORVEL_JOBS sets the build's parallel jobs;
# QUORVEL_FUZZ_KEEP_GOING=1 keeps fuzzing after a finding (libFuzzer's fork
# mode) to collect several crashing inputs in one run. New inputs stay
# in build-fuzz/corpus/<target>; a crashing input is kept in
# build-fuzz/crashes/<target>/ and the log in build-fuzz/logs/<target>.log.
# Exit status 1 when any target crashed, leaked, timed out or ran out of
# memory.
set -euo pipefail
cd "$(dirname "$0")/.."
TOP="$PWD"

SECONDS_PER_TARGET="${1:-60}"
if [ "$#" -gt 0 ]; then shift; fi
case "$SECONDS_PER_TARGET" in
  '' | *[!0-9]*)
    echo "usage: Scripts/fuzz.sh [SECONDS] [TARGET...]" >&2
    exit 2
    ;;
esac

bash Scripts/setup.sh
# The compiler and its sanitizer and libFuzzer runtimes.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)
missing=()
for p in "${FUZZ_PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ "${#missing[@]}" -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

BUILD_DIR=build-fuzz
source Scripts/ccache-env.sh

ALL_TARGETS=(ansys_cdb ansys_inp abaqus_inp text_mesh vtk_mesh vtk_image config_xml
  config_legacy metaimage scanco_isq scanco_aim ply_stradview dicom_slice kdx_storage
  data_vector_zip)
TARGETS=("$@")
if [ "${#TARGETS[@]}" -eq 0 ]; then TARGETS=("${ALL_TARGETS[@]}"); fi
for t in "${TARGETS[@]}"; do
  case " ${ALL_TARGETS[*]} " in
    *" $t "*) ;;
    *)
      echo "unknown fuzz target: $t (known: ${ALL_TARGETS[*]})" >&2
      exit 2
      ;;
  esac
done

# Dictionary and largest input of each target.
dictionary() {
  case "$1" in
    ansys_cdb | ansys_inp) echo ansys ;;
    abaqus_inp) echo abaqus ;;
    vtk_mesh | vtk_image) echo vtk ;;
    scanco_isq | scanco_aim) echo scanco ;;
    ply_stradview) echo ply ;;
    dicom_slice) echo dicom ;;
    kdx_storage) echo kdx ;;
    data_vector_zip) echo zip ;;
    *) echo "$1" ;;
  esac
}
max_len() {
  case "$1" in
    ansys_cdb | ansys_inp | abaqus_inp) echo 65536 ;;
    kdx_storage | dicom_slice) echo 32768 ;;
    config_xml | config_legacy | scanco_isq | scanco_aim) echo 8192 ;;
    *) echo 16384 ;;
  esac
}

if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DQUORVEL_FUZZ=ON -DCMAKE_BUILD_TYPE=
fi
JOBS="${QUORVEL_JOBS:-$(nproc)}"
cmake --build "$BUILD_DIR" -j "$JOBS" --target "${TARGETS[@]/#/fuzz_}"

RUNNERS="${QUORVEL_FUZZ_JOBS:-1}"
CORES="$(nproc)"
if [ "$RUNNERS" -lt 1 ]; then RUNNERS=1; fi
if [ "$RUNNERS" -gt "$CORES" ]; then RUNNERS="$CORES"; fi

mkdir -p "$BUILD_DIR/logs" "$BUILD_DIR/corpus" "$BUILD_DIR/crashes" "$BUILD_DIR/tmp"

# Runs one target; its summary line goes to logs/<target>.result.
run_target() {
  local t="$1"
  local corpus="$BUILD_DIR/corpus/$t"
  local crashes="$BUILD_DIR/crashes/$t"
  local log="$BUILD_DIR/logs/$t.log"
  local tmp="$BUILD_DIR/tmp/$t"
  mkdir -p "$corpus" "$crashes" "$tmp"
  if [ -d "Fuzz/Corpus/$t" ]; then
    cp -n "Fuzz/Corpus/$t"/* "$corpus"/ 2>/dev/null || true
  fi
  local status=0
  local extra=()
  if [ "${QUORVEL_FUZZ_KEEP_GOING:-0}" = 1 ]; then
    extra=(-fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
  fi
  local stamp="$BUILD_DIR/logs/$t.start"
  touch "$stamp"
  TMPDIR="$TOP/$tmp" \
    ASAN_OPTIONS="detect_leaks=1:${ASAN_OPTIONS:-}" \
    LSAN_OPTIONS="suppressions=$TOP/Fuzz/lsan.supp:${LSAN_OPTIONS:-}" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}" \
    "$BUILD_DIR/fuzz/fuzz_$t" "$corpus" \
    -dict="Fuzz/Dictionaries/$(dictionary "$t").dict" \
    -max_total_time="$SECONDS_PER_TARGET" -timeout=10 -rss_limit_mb=2048 \
    -max_len="$(max_len "$t")" -close_fd_mask=1 -print_final_stats=1 \
    -artifact_prefix="$crashes/" "${extra[@]}" >"$log" 2>&1 || status=$?
  rm -rf "$tmp"
  local runs
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  if [ -z "$runs" ]; then
    runs="$(sed -n 's/^#\([0-9]*\):* .*/\1/p' "$log" | tail -1)"
  fi
  # The kinds of the inputs written in this run (crash-, leak-, timeout-,
  # oom-, slow-unit-), with the first frame of ours in the first report.
  local kinds
  kinds="$(find "$crashes" -type f -newer "$stamp" -printf '%f\n' |
    sed 's/-[0-9a-f]*$//' | sort | uniq -c | awk '{printf "%s%s x%s", sep, $2, $1; sep=", "}')"
  local result=ok
  if [ "$status" -ne 0 ] || [ -n "$kinds" ]; then
    local top
    top="$(grep -m1 -E '^ *#[0-9]+ .* in (ruvo|qxu|qxa|app|Quorvel|Element|Tetra|Hexa|Wedge)' "$log" |
      sed 's/^ *#[0-9]* 0x[0-9a-f]* in //' || true)"
    result="${kinds:-failed (status $status)}${top:+ [$top]}"
  fi
  printf '%-16s %10s execs  %s\n' "$t" "${runs:-?}" "$result" >"$BUILD_DIR/logs/$t.result"
}

echo "Fuzzing ${#TARGETS[@]} target(s) for ${SECONDS_PER_TARGET} s each, $RUNNERS at a time"
running=0
for t in "${TARGETS[@]}"; do
  run_target "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$RUNNERS" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait || true

failed=0
for t in "${TARGETS[@]}"; do
  cat "$BUILD_DIR/logs/$t.result"
  if ! grep -qE ' ok$' "$BUILD_DIR/logs/$t.result"; then
    failed=$((failed + 1))
  fi
done
echo "fuzz: $((${#TARGETS[@]} - failed)) passed, $failed failed"
if [ "$failed" -gt 0 ]; then
  echo "Logs in $BUILD_DIR/logs/, crashing inputs in $BUILD_DIR/crashes/ (rerun one with" \
    "$BUILD_DIR/fuzz/fuzz_<target> <file>, QUORVEL_FUZZ_LOG=1 shows the log," \
    "ASAN_OPTIONS=fast_unwind_on_malloc=0 gives whole stacks inside the libraries)."
  exit 1
fi
