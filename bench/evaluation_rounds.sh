#!/usr/bin/env bash
# The evaluation's speed in shuffled rounds: each round runs every measurement
# once, as a process of its own, in a random order, so that a busy moment of
# the machine falls on either side alike; the medians of the rounds and their
# ratios are printed, with the load average before and after.
#
#   bench/evaluation_rounds.sh [ROUNDS]       (ROUNDS defaults to 5)
#
#   per core   2000 bicubic patches at level 5 (quad_bezier_bench), Ondrix's
#              sampling against Open CASCADE's GeomLProp_SLProps at the same
#              samples of the same nets: how many times as fast
#   scaling    the 6499 bicubic patches of quads.ox and the 6499 degree-10
#              triangles of tris.ox at level 5 (evaluation_bench), one thread
#              against every hardware thread: the speed-up, of a process's
#              first evaluation and of later ones
#   peak share triangular patches of degree 3, 6 and 10 at level 5
#              (tri_bezier_bench): the share of the core's measured
#              fused multiply-add peak that the sampling reaches
# The scenes are written once into $ONDRIX_BENCH_SCENES (default
# /tmp/ondrix-bench) by bench_scenes.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
rounds="${1:-5}"
build="${ONDRIX_BUILD_DIR:-$here/build}"
scenes="${ONDRIX_BENCH_SCENES:-/tmp/ondrix-bench}"
cmake --build "$build" -j"${ONDRIX_JOBS:-4}" --target quad_bezier_bench evaluation_bench tri_bezier_bench \
  bench_scenes >/dev/null
mkdir -p "$scenes"
for s in quads.ox tris.ox; do
  [ -s "$scenes/$s" ] || "$build/bench/bench_scenes" "$scenes" "$s" >/dev/null
done
all="$(nproc)"
results="$(mktemp)"
trap 'rm -f "$results"' EXIT

# The benchmarks' CSV lines as "NAME VALUE" lines of one column (real_time,
# or a counter's name).
csvValue() {  # COLUMN
  awk -F, -v column="$1" 'NR == 1 { for (i = 1; i <= NF; ++i) if ($i == column || $i == "\"" column "\"") c = i; next }
                          c && $1 ~ /^"BM_/ { print $1, $c }'
}
# One evaluation in a new process, as a load is ("first"), or the mean of
# those after a second of them ("warm"). The first faults in memory the
# process never had; on a virtual machine that the host has not yet backed
# with memory, or that must gather free huge pages, that varies the most.
evaluation() {  # FILTER first|warm
  if [ "$2" = first ]; then
    "$build/bench/evaluation_bench" "$scenes" --benchmark_filter="$1" --benchmark_min_time=0.001 --benchmark_format=csv
  else
    "$build/bench/evaluation_bench" "$scenes" --benchmark_filter="$1" --benchmark_min_warmup_time=1 \
      --benchmark_min_time=1 --benchmark_format=csv
  fi
}
run() {  # KEY
  case "$1" in
    ondrix-core) "$build/bench/quad_bezier_bench" --benchmark_filter='^BM_Bicubic/5$' --benchmark_format=csv ;;
    occt-core) "$build/bench/quad_bezier_bench" --benchmark_filter='^BM_OpenCascadeBicubic/5$' --benchmark_format=csv ;;
    quads-1-*) evaluation '^BM_Quads/1/' "${1##*-}" ;;
    quads-all-*) evaluation "^BM_Quads/$all/" "${1##*-}" ;;
    tris-1-*) evaluation '^BM_Tris/1/' "${1##*-}" ;;
    tris-all-*) evaluation "^BM_Tris/$all/" "${1##*-}" ;;
    share) "$build/bench/tri_bezier_bench" --benchmark_filter='degree:(3|6|10)/level:5' --benchmark_format=csv ;;
  esac 2>/dev/null
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
keys=(ondrix-core occt-core share)
for scene in quads tris; do
  for threads in 1 all; do
    keys+=("$scene-$threads-first" "$scene-$threads-warm")
  done
done
for ((r = 1; r <= rounds; ++r)); do
  for key in $(printf '%s\n' "${keys[@]}" | shuf); do
    if [ "$key" = share ]; then
      run share | csvValue peak_share | sed -E 's/^"BM_TriEvaluate\/degree:([0-9]+).*" /share-\1 /' >>"$results"
    else
      run "$key" | csvValue real_time | sed -E "s/^[^ ]+ /$key /" >>"$results"
    fi
  done
done
echo "load average after:  $(cut -d' ' -f1-3 /proc/loadavg)"

median() {  # KEY
  awk -v key="$1" '$1 == key { print $2 }' "$results" | sort -g |
    awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "medians of $rounds rounds (ms)"
printf 'per core, bicubic level 5: Ondrix %s, Open CASCADE %s: %sx as fast\n' \
  "$(median ondrix-core)" "$(median occt-core)" "$(ratio "$(median occt-core)" "$(median ondrix-core)")"
for scene in quads tris; do
  for when in first warm; do
    one="$(median "$scene-1-$when")" many="$(median "$scene-all-$when")"
    printf 'scaling, 6499 %s level 5, %s: 1 thread %s, %s threads %s: %sx\n' \
      "$([ $scene = quads ] && echo bicubic patches || echo degree-10 triangles)" "$when" "$one" "$all" "$many" \
      "$(ratio "$one" "$many")"
  done
done
for d in 3 6 10; do
  printf 'triangles of degree %s, level 5: %s of the fused multiply-add peak\n' "$d" "$(median "share-$d")"
done
