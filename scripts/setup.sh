#!/usr/bin/env bash
# Shared by ./play and ./test: install the Debian packages that are missing, then configure and
# build one CMake preset.
#   scripts/setup.sh play PRESET   what playing needs; builds only the game
#   scripts/setup.sh test PRESET   that plus the tests' and benchmarks' packages; builds all
#   scripts/setup.sh PRESET        the same as `test PRESET`
set -euo pipefail
mode=test
if [[ "${1:-}" == play || "${1:-}" == test ]]; then
  mode=$1
  shift
fi
preset=${1:-dev}
root=$(cd "$(dirname "$0")/.." && pwd)

# The compiler and the build; window, GLES 3 and EGL (Mesa draws without a GPU); sound; the
# header-only maths, JSON and stb; the UI font.
packages=(build-essential cmake pkg-config libsdl2-dev libgles-dev libegl-dev libgl1-mesa-dri
          libopenal-dev libopenal1 libglm-dev nlohmann-json3-dev libstb-dev fonts-dejavu-core)
if [[ $mode == test ]]; then
  # The tests, the benchmarks and their peers, the house format, the second compiler.
  packages+=(googletest libgtest-dev libgmock-dev libbenchmark-dev libtweeny-dev libbullet-dev
             clang-format clang)
fi
# The browser build (web; web-test adds what its tests need) has a list of its own: only this
# path pulls emscripten, Chromium and npm packages.
web_tests=0
if [[ $preset == web || $preset == web-test ]]; then
  [[ $preset == web-test ]] && web_tests=1
  preset=web
  mode=web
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
cmake --preset "$preset" >/dev/null
if [[ $mode == play ]]; then
  cmake --build --preset "$preset" -j "$(nproc)" --target kelvara
else
  cmake --build --preset "$preset" -j "$(nproc)"
fi
# playwright-core only (it downloads no browser: the tests use Debian's Chromium).
if ((web_tests)) && [[ ! -f tests/web/node_modules/playwright-core/package.json ]]; then
  (cd tests/web && npm ci --no-audit --no-fund)
fi
