#!/usr/bin/env bash
# Installs what is missing, builds and runs every test (under Xvfb when there is no display).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
./scripts/build.sh
build="${ONDRIX_BUILD_DIR:-build}"
jobs="$(nproc)"
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir "$build" --output-on-failure -j"$jobs" "$@"
fi
exec ctest --test-dir "$build" --output-on-failure -j"$jobs" "$@"
