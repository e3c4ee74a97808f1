#!/usr/bin/env bash
# A long fuzzing campaign: fuzz/run.sh TARGET SECONDS JOBS
#
# Builds the target (clang, in ${ONDRIX_FUZZ_BUILD_DIR:-build-fuzz}), fuzzes it
# for SECONDS with JOBS processes sharing one corpus folder (libFuzzer's -jobs),
# then merges what the campaign found into fuzz/corpus/TARGET, keeping only
# inputs that add edges to the seeds and reproducers (-merge=1 on edge coverage,
# which keeps the corpus small). SECONDS 0 only merges again.
# Findings (crashes, leaks, timeouts, excess memory) are left in
# BUILD/fuzz/campaign/TARGET/findings/ for triage: a reproducer goes to
# fuzz/regressions/TARGET/ with the fix. The last lines printed give the
# executions, their rate and the coverage reached.
set -euo pipefail
if [ $# -ne 3 ]; then
  echo "usage: fuzz/run.sh TARGET SECONDS JOBS" >&2
  exit 2
fi
target=$1 seconds=$2 jobs=$3
here="$(cd "$(dirname "$0")" && pwd)"
# Leaks inside the libraries (Open CASCADE, assimp) are theirs, not the targets'.
export LSAN_OPTIONS="suppressions=$(dirname "$here")/tests/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
root="$(dirname "$here")"
build="${ONDRIX_FUZZ_BUILD_DIR:-$root/build-fuzz}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac

if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DONDRIX_FUZZ=ON \
    -DBUILD_TESTING=OFF -DONDRIX_BENCHMARKS=OFF >/dev/null
fi
cmake --build "$build" -j"${ONDRIX_JOBS:-$jobs}" --target "$target" >/dev/null

work="$build/fuzz/campaign/$target"
mkdir -p "$work/found" "$work/findings"
# The campaign runs its own copy, so that rebuilding meanwhile is safe.
cp "$build/fuzz/$target" "$work/$target"
read -r -a options < "$build/fuzz/$target.options"
inputs=()
for kind in seeds corpus regressions; do
  [ -d "$here/$kind/$target" ] && inputs+=("$here/$kind/$target")
done

if [ "$seconds" -gt 0 ]; then
  echo "fuzzing $target for $seconds s with $jobs jobs; logs in $work/fuzz-*.log"
  rm -f "$work"/fuzz-*.log
  # Each job writes fuzz-N.log into the folder it starts in. A job that finds a
  # fault stops there; the others go on.
  (cd "$work" && "$work/$target" "${options[@]}" -jobs="$jobs" -workers="$jobs" -max_total_time="$seconds" \
    -print_final_stats=1 -artifact_prefix="$work/findings/" "$work/found" "${inputs[@]}" >"$work/log" 2>&1) || true
fi

# Merge: start from the seeds and reproducers, add what covers more.
merged="$work/merged"
rm -rf "$merged"
mkdir -p "$merged"
for kind in seeds regressions; do
  [ -d "$here/$kind/$target" ] && cp "$here/$kind/$target"/* "$merged/"
done
kept=$(ls "$merged" | sort)
sources=("$work/found")
[ -d "$here/corpus/$target" ] && sources+=("$here/corpus/$target")
"$work/$target" "${options[@]}" -merge=1 -use_counters=0 "$merged" "${sources[@]}" >"$work/merge.log" 2>&1
for f in $kept; do rm -f "$merged/$f"; done
rm -rf "$here/corpus/$target"
if [ -n "$(ls "$merged")" ]; then
  mkdir -p "$here/corpus/$target"
  cp "$merged"/* "$here/corpus/$target/"
fi

[ "$seconds" -gt 0 ] || { echo "corpus/$target: $(ls "$here/corpus/$target" 2>/dev/null | wc -l) inputs"; exit 0; }
# Executions summed over the jobs; coverage as the furthest job saw it.
awk '/^stat::number_of_executed_units:/ { runs += $2 } /^stat::average_exec_per_sec:/ { rate += $2 }
     /^#[0-9]+.*cov: / { for (i = 1; i < NF; ++i) { if ($i == "cov:" && $(i + 1) > cov) cov = $(i + 1);
                                                   if ($i == "ft:" && $(i + 1) > ft) ft = $(i + 1) } }
     END { printf "executions: %d, per second: %d, coverage: %d edges, %d features\n", runs, rate, cov, ft }' \
  "$work"/fuzz-*.log
echo "corpus/$target: $(ls "$here/corpus/$target" 2>/dev/null | wc -l) inputs; findings: $(ls "$work/findings" | wc -l)"
ls "$work/findings"
