#!/usr/bin/env bash
# The game's own work per frame in WebAssembly against the native program: the same headless
# autoplay run (--headless --autoplay=good --seconds 600 --seed 1) once natively (the release
# build) and once in node (the headless program built with Emscripten, as the page is built),
# each with KELVARA_FRAME_STATS=1, the two side by side. Prints
#   wasm/native frame time: R (native X us, wasm Y us)
# from the two mean frame figures, then whether both runs finished the same levels with the
# same coins. Fails when a run fails or says no figures; the ratio itself is a measurement.
#
# Node compiles the whole module with V8's optimising compiler before the first frame, as the
# native program is compiled before it runs. By default V8 starts every function in its
# baseline compiler and moves the hot ones up in the background, and a call already running
# keeps the code it started in. Here the run is one call of main that loops over every frame
# (in the page each frame is a call of its own), so that loop would stay in baseline code to
# the end, and how long the rest takes to move up depends on the machine's load.
# KELVARA_WASM_TIERING=lazy runs node with its default tiering instead.
# Usage: scripts/wasm_speed.sh   (./test wasm-speed)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
run_args=(--headless --autoplay=good --seconds 600 --seed 1)
case ${KELVARA_WASM_TIERING:-eager} in
  eager) node_flags=(--no-wasm-lazy-compilation --no-liftoff) ;;
  lazy) node_flags=() ;;
  *)
    echo "wasm-speed: KELVARA_WASM_TIERING is eager (the default) or lazy, not '$KELVARA_WASM_TIERING'" >&2
    exit 2
    ;;
esac

"$root/scripts/setup.sh" play release
"$root/scripts/setup.sh" web
export NODE_PATH=/usr/share/nodejs
cmake --build --preset web -j "$(nproc)" --target kelvara_node
native=$root/build/release/kelvara
wasm=$root/build/web-cmake/node/kelvara.js

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One run: its stderr into $work/NAME.log, its state into $work/NAME.json.
play() {
  local name=$1
  shift
  mkdir -p "$work/$name-data"
  if ! KELVARA_FRAME_STATS=1 KELVARA_ASSETS="$root/assets" ALSOFT_DRIVERS=null \
       "$@" "${run_args[@]}" --data-dir "$work/$name-data" --state "$work/$name.json" \
       >"$work/$name.out" 2>"$work/$name.log"; then
    echo "wasm-speed: the $name run failed; its output:" >&2
    tail -n 30 "$work/$name.log" >&2
    exit 1
  fi
}
# The two runs go side by side: the machine's load moves by 10-20% within minutes, and two
# runs at once see the same spell of it, where one after the other may not.
play native "$native" &
native_pid=$!
play wasm node "${node_flags[@]}" "$wasm" &
wasm_pid=$!
status=0
wait "$native_pid" || status=1
wait "$wasm_pid" || status=1
((status == 0)) || exit 1

# "frame stats: N frames, mean X us, ...; L levels finished in S s of wall time"
figures() {
  local line
  line=$(grep -m1 '^frame stats: [0-9]* frames, mean' "$work/$1.log" || true)
  if [[ -z $line ]]; then
    echo "wasm-speed: the $1 run gave no frame figures; its output:" >&2
    tail -n 30 "$work/$1.log" >&2
    exit 1
  fi
  sed -E 's/^frame stats: ([0-9]+) frames, mean ([0-9.]+) us.*; ([0-9]+) levels finished.*/\1 \2 \3/' <<<"$line"
}
read -r native_frames native_us native_levels < <(figures native)
read -r wasm_frames wasm_us wasm_levels < <(figures wasm)
coins() { node -e 'const s = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
                   console.log(`${s.GameData.Coins} ${s.GameData.RealLevelIndex}`)' "$work/$1.json"; }
read -r native_coins native_level < <(coins native)
read -r wasm_coins wasm_level < <(coins wasm)

ratio=$(awk -v w="$wasm_us" -v n="$native_us" 'BEGIN { printf "%.2f", w / n }')
echo "wasm/native frame time: $ratio (native $native_us us, wasm $wasm_us us)"
echo "wasm-speed: node ${node_flags[*]:-with its default tiering}"
echo "wasm-speed: native $native_frames frames, $native_levels levels finished, level $native_level, $native_coins coins;" \
     "wasm $wasm_frames frames, $wasm_levels levels finished, level $wasm_level, $wasm_coins coins"
if [[ "$native_levels $native_level $native_coins" == "$wasm_levels $wasm_level $wasm_coins" ]]; then
  echo "wasm-speed: both runs finished the same levels with the same coins"
else
  echo "wasm-speed: the runs differ in levels or coins (see above)"
fi
if awk -v r="$ratio" 'BEGIN { exit !(r <= 1.5) }'; then
  echo "wasm-speed: within the goal of 1.5"
else
  echo "wasm-speed: above the goal of 1.5"
fi
