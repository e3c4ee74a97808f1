#!/usr/bin/env bash
# Installs what is missing, builds and runs every test (under Xvfb when there is no display).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
./scripts/build.sh
build="${ONDRIX_BUILD_DIR:-build}"
jobs="${ONDRIX_JOBS:-$(nproc)}"
# Qt wants a private runtime directory; give it one when the session has none.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR="$(mktemp -d)"
  chmod 700 "$XDG_RUNTIME_DIR"
fi
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir "$build" --output-on-failure -j"$jobs" "$@"
fi
exec ctest --test-dir "$build" --output-on-failure -j"$jobs" "$@"
