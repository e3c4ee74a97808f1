#!/usr/bin/env bash
# Builds the fuzz targets with clang into build-fuzz/ (or $ONDRIX_FUZZ_BUILD_DIR)
# and runs their tests: every kept input of every target once, then each target
# fuzzed for $ONDRIX_FUZZ_SECONDS (30; 0 leaves the fuzzing out), the targets in
# parallel. A crash, leak, timeout or excess of memory fails.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang++ >/dev/null 2>&1; then
  echo "clang++ not found: the fuzz targets are not built"
  exit 0
fi
build="${ONDRIX_FUZZ_BUILD_DIR:-build-fuzz}"
jobs="${ONDRIX_JOBS:-$(nproc)}"
mkdir -p "$build"
# Configure and build take turns with other runs in this clone, as build.sh does.
(
  flock 9
  if [ ! -f "$build/Makefile" ] && [ ! -f "$build/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DONDRIX_FUZZ=ON \
      -DBUILD_TESTING=OFF -DONDRIX_BENCHMARKS=OFF >/dev/null
  fi
  cmake --build "$build" -j"$jobs" --target fuzz_targets
  ctest --test-dir "$build" -N >/dev/null
) 9>>"$build/.build-lock"
exec ctest --test-dir "$build" --output-on-failure -j"$jobs"
