#!/usr/bin/env bash
# Configures and builds into build/ (or $ONDRIX_BUILD_DIR); any arguments go to
# `cmake --build` (e.g. --target ondrix). Runs started at once in one clone take
# turns: configure and build hold a lock on a file in the build folder, which a
# caller that already holds it says with ONDRIX_BUILD_LOCKED=1.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${ONDRIX_BUILD_DIR:-build}"
mkdir -p "$build"
if [ -z "${ONDRIX_BUILD_LOCKED:-}" ]; then
  exec 9>>"$build/.build-lock"
  flock 9
fi
# Configured once; the build configures again by itself when a CMakeLists.txt
# changes. Configuring rewrites the include files of the test lists, which test
# runs already going on in this folder read, so it is not repeated for nothing.
if [ ! -f "$build/Makefile" ] && [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j"${ONDRIX_JOBS:-$(nproc)}" "$@"
