#!/usr/bin/env bash
# Builds the project and runs the main job on the bundled example.
set -euo pipefail
cd "$(dirname "$0")/.."
bash Scripts/build.sh
