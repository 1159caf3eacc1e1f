#!/usr/bin/env bash
# Shared by ./play and ./test: install the Debian packages that are missing, then configure and
# build one CMake preset. Usage: scripts/setup.sh PRESET
set -euo pipefail
preset=${1:-dev}
root=$(cd "$(dirname "$0")/.." && pwd)

packages=(build-essential cmake pkg-config libsdl2-dev libgles-dev libegl-dev libopenal-dev
          libglm-dev nlohmann-json3-dev libstb-dev fonts-dejavu-core googletest libgtest-dev
          libgmock-dev libbenchmark-dev libtweeny-dev libbullet-dev libgl1-mesa-dri
          libopenal1 clang-format)
# The fuzz targets are built by clang with its libFuzzer runtime; no other preset needs them.
if [[ $preset == fuzz ]]; then packages+=(clang libclang-rt-dev); fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  if [[ $(id -u) -eq 0 ]]; then
    echo "setup: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  else
    echo "setup: missing packages; run:"
    echo "  sudo apt-get install -y ${missing[*]}"
    exit 1
  fi
fi

cd "$root"
jobs=$(nproc)
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs"
