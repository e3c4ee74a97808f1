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
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DONDRIX_FUZZ=ON \
  -DBUILD_TESTING=OFF -DONDRIX_BENCHMARKS=OFF -DONDRIX_FUZZ_SECONDS="${ONDRIX_FUZZ_SECONDS:-30}" >/dev/null
cmake --build "$build" -j"$jobs" --target fuzz_targets
exec ctest --test-dir "$build" --output-on-failure -j"$jobs"
