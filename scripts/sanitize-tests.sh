#!/usr/bin/env bash
# The whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer
# (clang) into build-asan/ (or $ONDRIX_SANITIZE_BUILD_DIR), run with the
# sanitizers' default options: leak detection on, undefined behaviour fatal.
# Leaks are suppressed only inside the system libraries of tests/lsan.supp.
# Arguments go to ctest. Run by .ci/run; takes minutes, so ./test.sh leaves it out.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
build="${ONDRIX_SANITIZE_BUILD_DIR:-build-asan}"
mkdir -p "$build"
# Configure and build take turns with other runs in this clone, as build.sh does.
(
  flock 9
  if [ ! -f "$build/Makefile" ] && [ ! -f "$build/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DONDRIX_SANITIZE=ON \
      -DONDRIX_BENCHMARKS=OFF >/dev/null
  fi
  cmake --build "$build" -j"${ONDRIX_JOBS:-$(nproc)}"
  ctest --test-dir "$build" -N >/dev/null
) 9>>"$build/.build-lock"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
# Mesa's software driver stays loaded to the end, so that the leak check can
# name its frames (see tests/lsan.supp).
driver=$(ls /usr/lib/*/dri/swrast_dri.so 2>/dev/null | head -n 1 || true)
if [ -n "$driver" ]; then
  export LD_PRELOAD="$driver${LD_PRELOAD:+:$LD_PRELOAD}"
fi
exec ./scripts/run-ctest.sh "$build" "$@"
