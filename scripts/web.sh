#!/usr/bin/env bash
# The browser build. Usage: scripts/web.sh play [PORT] | test
#   play: installs what the build needs, builds build/web/, and serves it on 127.0.0.1.
#   test: the same, with Chromium and playwright-core, then the browser tests (tests/web).
set -euo pipefail
mode=${1:-play}
root=$(cd "$(dirname "$0")/.." && pwd)
case $mode in
  play)
    port=${2:-8000}
    "$root/scripts/setup.sh" web
    exec node "$root/web/serve.mjs" "$root/build/web" "$port" ;;
  test)
    "$root/scripts/setup.sh" web-test
    cd "$root/tests/web"
    # The files run side by side, each with its own browser and server.
    exec node --test game.test.mjs autoplay.test.mjs install.test.mjs touch.test.mjs ;;
  *)
    echo "usage: scripts/web.sh play [PORT] | test" >&2
    exit 2 ;;
esac
