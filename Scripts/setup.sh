#!/usr/bin/env bash
# Installs every Debian package the project needs. Safe to run again: apt-get
# skips what is already there, and the package lists are refreshed only when
# something is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libvtk9-dev python3-vtk9 libtbb-dev
  libinsighttoolkit5-dev
  libgdcm-dev libgdcm-tools libdcmtk-dev
  libwxgtk3.2-dev
  libxerces-c-dev
  libcrypto++-dev
  libglew-dev libegl-dev libgl-dev libx11-dev libosmesa6-dev
  xvfb xauth mesa-utils
  gmsh calculix-ccx calculix-ccx-test python3-meshio python3-numpy dcmtk zip unzip time
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
