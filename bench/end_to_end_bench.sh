#!/usr/bin/env bash
# End-to-end benchmark of the console tool: a 1,000,000-element tetrahedral
# Abaqus mesh on a 512 x 512 x 300 16-bit CT volume, written back as Abaqus
# with material cards. Prints the case, the thread count, the wall and CPU
# times, the peak resident memory and the tool's own stage log.
# Usage: bench/end_to_end_bench.sh [build] [threads] [case]
# threads: QUORVEL_THREADS for the run (default every core); 1 also pins the
# run to one core.
# case:
#   default  MetaImage volume, Example/config.xml (HU modality, StepsNumber 4)
#   dicom    the same volume as a DICOM series of 300 files (made by
#            bench/make_dicom_series.py with dcmtk's dump2dcm)
#   e10      MetaImage volume, Example/config.xml with the E modality and
#            StepsNumber 10
#   all      the three, one after the other, on the same inputs
# QUORVEL_BENCH_KEEP=FOLDER keeps each case's output there as <case>.inp (to
# compare builds or thread counts).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${1:-build}"
THREADS="${2:-$(nproc)}"
CASE="${3:-default}"
case "$CASE" in
  default | dicom | e10 | all) ;;
  *)
    echo "unknown case: $CASE (default, dicom, e10 or all)" >&2
    exit 2
    ;;
esac
PIN=()
if [ "$THREADS" = 1 ]; then
  PIN=(taskset -c 0)
fi
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
/usr/bin/python3 bench/make_end_to_end_inputs.py "$WORK"
cp Example/config.xml "$WORK/config.xml"

run_case() {
  local name="$1" source="$2" config="$3"
  # The stage lines of the log are stamped with the time they arrive, to
  # show where the time goes.
  { HOME="$WORK" QUORVEL_THREADS="$THREADS" \
      /usr/bin/time -f "wall %e s, user %U s, sys %S s, peak RSS %M KiB" -o "$WORK/time.txt" \
      "${PIN[@]}" "$BUILD_DIR/bin/QuorvelCLI" ABAQUS "$WORK/mesh.inp" "$source" \
      "$config" "$WORK/out.inp" 50 ON < /dev/null 2>&1 > "$WORK/stdout.txt"; } \
    | /usr/bin/python3 -u -c '
import sys, time
start = time.monotonic()
for line in sys.stdin:
    if line.strip() and not line.startswith("---"):
        print("%7.2f s  %s" % (time.monotonic() - start, line.rstrip()))
' > "$WORK/stages.txt" || { echo "run failed"; tail -20 "$WORK/stdout.txt" "$WORK/stages.txt"; exit 1; }
  echo "case: $name"
  echo "threads: $THREADS"
  grep -E "Importing|Executing|Exporting|Finished|generated|Op Do" "$WORK/stages.txt"
  cat "$WORK/time.txt"
  ls -l "$WORK/out.inp"
  if [ -n "${QUORVEL_BENCH_KEEP:-}" ]; then
    mkdir -p "$QUORVEL_BENCH_KEEP"
    cp "$WORK/out.inp" "$QUORVEL_BENCH_KEEP/$name.inp"
  fi
}

if [ "$CASE" = default ] || [ "$CASE" = all ]; then
  run_case default "$WORK/ct.mha" "$WORK/config.xml"
fi
if [ "$CASE" = dicom ] || [ "$CASE" = all ]; then
  # The MetaImage volume's size and voxels (0.5 mm, slices 0.5 mm apart).
  /usr/bin/python3 bench/make_dicom_series.py "$WORK/dicom" 512 512 300 0.5 0.5
  run_case dicom "$WORK/dicom" "$WORK/config.xml"
fi
if [ "$CASE" = e10 ] || [ "$CASE" = all ]; then
  sed -e 's/CalculationModality="HU"/CalculationModality="E"/' \
    -e 's/StepsNumber="4"/StepsNumber="10"/' Example/config.xml > "$WORK/config_e10.xml"
  grep -q 'CalculationModality="E" StepsNumber="10"' "$WORK/config_e10.xml" ||
    { echo "Example/config.xml has no YOUNGMODULE element to vary" >&2; exit 1; }
  run_case e10 "$WORK/ct.mha" "$WORK/config_e10.xml"
fi
