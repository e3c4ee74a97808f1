#!/usr/bin/env bash
# Installs what is missing, builds and runs every test (under Xvfb when there is
# no display); then, with clang, the fuzz targets' tests (scripts/fuzz-tests.sh).
# Arguments go to ctest; with arguments the fuzz targets are left out.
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
if [ $# -gt 0 ]; then
  exec ./scripts/run-ctest.sh "$build" "$@"
fi
./scripts/run-ctest.sh "$build"
./scripts/fuzz-tests.sh
