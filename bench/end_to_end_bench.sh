#!/usr/bin/env bash
# End-to-end benchmark of the console tool: a 1,000,000-element tetrahedral
# Abaqus mesh on a 512 x 512 x 300 16-bit MetaImage, written back as Abaqus
# with material cards. Prints the thread count, the wall and CPU times, the
# peak resident memory and the tool's own stage log.
# Usage: bench/end_to_end_bench.sh [build] [threads]
# threads: QUORVEL_THREADS for the run (default every core); 1 also pins the
# run to one core.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${1:-build}"
THREADS="${2:-$(nproc)}"
PIN=()
if [ "$THREADS" = 1 ]; then
  PIN=(taskset -c 0)
fi
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
/usr/bin/python3 bench/make_end_to_end_inputs.py "$WORK"
cp Example/config.xml "$WORK/config.xml"
# The stage lines of the log are stamped with the time they arrive, to show
# where the time goes.
set -o pipefail
{ HOME="$WORK" QUORVEL_THREADS="$THREADS" \
    /usr/bin/time -f "wall %e s, user %U s, sys %S s, peak RSS %M KiB" -o "$WORK/time.txt" \
    "${PIN[@]}" "$BUILD_DIR/bin/QuorvelCLI" ABAQUS "$WORK/mesh.inp" "$WORK/ct.mha" \
    "$WORK/config.xml" "$WORK/out.inp" 50 ON < /dev/null 2>&1 > "$WORK/stdout.txt"; } \
  | /usr/bin/python3 -u -c '
import sys, time
start = time.monotonic()
for line in sys.stdin:
    if line.strip() and not line.startswith("---"):
        print("%7.2f s  %s" % (time.monotonic() - start, line.rstrip()))
' > "$WORK/stages.txt" || { echo "run failed"; tail -20 "$WORK/stdout.txt" "$WORK/stages.txt"; exit 1; }
echo "threads: $THREADS"
grep -E "Importing|Executing|Exporting|Finished|generated|Op Do" "$WORK/stages.txt"
cat "$WORK/time.txt"
ls -l "$WORK/out.inp"
