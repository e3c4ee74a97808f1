#!/usr/bin/env bash
# Installs what is missing, builds and runs every test (under Xvfb when there is no display).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
build="${ONDRIX_BUILD_DIR:-build}"
mkdir -p "$build"
# Under the build lock: the build, and the test discovery that writes the test
# lists into the build folder, so that runs started at once do not race there.
(
  flock 9
  ONDRIX_BUILD_LOCKED=1 ./scripts/build.sh
  ctest --test-dir "$build" -N >/dev/null
) 9>>"$build/.build-lock"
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
