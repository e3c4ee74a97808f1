#!/usr/bin/env bash
# Runs ctest in a build folder (first argument; the rest go to ctest), under
# Xvfb when there is no display.
set -euo pipefail
build=$1
shift
jobs="${ONDRIX_JOBS:-$(nproc)}"
# Qt wants a private runtime directory; give it one when the session has none.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR="$(mktemp -d)"
  chmod 700 "$XDG_RUNTIME_DIR"
fi
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --test-dir "$build" --output-on-failure -j"$jobs" "$@"
fi
exec ctest --test-dir "$build" --output-on-failure -j"$jobs" "$@"
