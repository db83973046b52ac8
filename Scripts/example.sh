#!/usr/bin/env bash
# Builds the project and runs the main job on the bundled example: a bone
# shaft meshed with tetrahedra by gmsh (Example/bone.geo), its CT generated
# as a 16-bit MetaImage (Example/make_ct.py) and the calibration and law of
# Example/config.xml. Inputs and result go to <build>/example/; the result is
# bone_mapped.inp, an Abaqus input file with one material card per group of
# elements whose Young's moduli lie within 50 MPa.
set -euo pipefail
cd "$(dirname "$0")/.."
# Only the console program and the libraries it links; the test command
# builds the rest.
bash Scripts/build.sh QuorvelCLI
BUILD_DIR="${QUORVEL_BUILD_DIR:-build}"
OUT="$BUILD_DIR/example"
mkdir -p "$OUT"
gmsh -3 -format inp -o "$OUT/bone.inp" Example/bone.geo > "$OUT/gmsh.log" 2>&1
/usr/bin/python3 Example/make_ct.py "$OUT/ct.mha"
"$BUILD_DIR/bin/QuorvelCLI" ABAQUS "$OUT/bone.inp" "$OUT/ct.mha" Example/config.xml \
  "$OUT/bone_mapped.inp" 50 ON < /dev/null
echo
echo "Result: $OUT/bone_mapped.inp"
