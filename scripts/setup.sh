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
# The browser build (web; web-test adds what its tests need) has a list of its own: only this
# path pulls emscripten, Chromium and npm packages.
web_tests=0
if [[ $preset == web || $preset == web-test ]]; then
  [[ $preset == web-test ]] && web_tests=1
  preset=web
  packages=(cmake make emscripten libglm-dev nlohmann-json3-dev libstb-dev fonts-dejavu-core)
  ((web_tests)) && packages+=(chromium)
  # Any node with npm will do (the machine may have one from elsewhere); else Debian's.
  command -v npm >/dev/null 2>&1 || packages+=(npm)
  # Debian's emscripten finds its JavaScript tools (acorn...) through NODE_PATH.
  export NODE_PATH=/usr/share/nodejs
fi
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
# playwright-core only (it downloads no browser: the tests use Debian's Chromium).
if ((web_tests)) && [[ ! -f tests/web/node_modules/playwright-core/package.json ]]; then
  (cd tests/web && npm ci --no-audit --no-fund)
fi
