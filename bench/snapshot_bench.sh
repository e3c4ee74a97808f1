#!/usr/bin/env bash
# Time per picture of ondrix-snapshot (no window, no X server) against the
# window's way (open the viewer's window, save the view), for a small scene and
# the 6499-patch bicubic scene at level 5; and pictures per second of the batch
# mode on every core against one worker. Medians of RUNS runs (default 5).
#   bench/snapshot_bench.sh [BUILD_DIR [RUNS]]
set -euo pipefail
# The window needs an X server: one for the whole run, outside the timings.
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"
runs="${2:-5}"
cmake --build "$build" -j"${ONDRIX_JOBS:-3}" --target ondrix-snapshot window_picture quad_bezier_bench >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/bench/quad_bezier_bench" --write-scene large.ox
small="$here/examples/quad_hull_flaw.ox"

# median SECONDS...: the middle value.
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
# timed COMMAND...: wall seconds of each of $runs runs, after one warm-up run.
timed() {
  "$@" >/dev/null 2>&1
  local times=()
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    times+=("$(awk -v a="$start" -v b="$end" 'BEGIN {print b - a}')")
  done
  median "${times[@]}"
}

printf '%-44s %s\n' "picture" "median seconds"
printf '%-44s %s\n' "snapshot, small scene (36 patches)" "$( (unset DISPLAY; timed "$build/ondrix-snapshot" "$small" s.png) )"
printf '%-44s %s\n' "window, small scene" "$(timed "$build/bench/window_picture" "$small" w.png)"
printf '%-44s %s\n' "snapshot, 6499 patches, level 5" \
  "$( (unset DISPLAY; timed "$build/ondrix-snapshot" -subst 5 large.ox s.png) )"
printf '%-44s %s\n' "window, 6499 patches, level 5" \
  "$(timed "$build/bench/window_picture" large.ox w.png -subst 5)"

# Batch: a copy of each example for each core, one worker against all cores
# (one run each: a run takes long).
cores=$(nproc)
mkdir scenes
for i in $(seq "$cores"); do
  for e in "$here"/examples/*.ox; do
    cp "$e" "scenes/$(basename "$e" .ox)-$i.ox"
  done
done
count=$(ls scenes | wc -l)
one=$(unset DISPLAY; runs=1 timed "$build/ondrix-snapshot" --jobs 1 --out-dir out scenes/*.ox)
all=$(unset DISPLAY; runs=1 timed "$build/ondrix-snapshot" --out-dir out scenes/*.ox)
printf '%-44s %s\n' "batch of $count scenes, 1 worker (pictures/s)" "$(awk -v n="$count" -v t="$one" 'BEGIN {printf "%.1f", n / t}')"
printf '%-44s %s\n' "batch of $count scenes, $cores workers (pictures/s)" "$(awk -v n="$count" -v t="$all" 'BEGIN {printf "%.1f", n / t}')"
