#!/usr/bin/env bash
# Whole-program figures of two builds of the viewer side by side, in one run,
# on the large generated scenes, each run under its own Xvfb (Mesa's software
# renderer): start to surface on screen, drag frames, a View change (Curvature;
# Reflection for meshes), the resident peak (peak_kib), the program's own peak
# memory without shared libraries' file pages (private_kib) and those pages
# (library_kib); and, for the meshes, the same figures of f3d on binary PLY
# files of the same vertex counts.
#
#   bench/compare.sh BEFORE AFTER [RUNS] [CASE ...]
#
# BEFORE and AFTER are paths of two `ondrix` programs; RUNS (default 3) runs of
# each program on each case, alternating, medians printed. Cases (default all):
#   quads3 quads5 quads6 tris5 mesh1m mesh4m f3d-quads5 f3d-mesh1m f3d-mesh4m
# Scenes are written once into $ONDRIX_BENCH_SCENES (default /tmp/ondrix-bench)
# by bench_scenes; the probe is screen_probe, both from the build folder
# ($ONDRIX_BUILD_DIR, default build). Every run's line goes to
# $ONDRIX_BENCH_LOG (default /tmp/ondrix-bench/runs.log).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
before="$(realpath "$1")"
after="$(realpath "$2")"
runs="${3:-3}"
shift 3 || shift $#
cases=("$@")
[ ${#cases[@]} -eq 0 ] && cases=(quads3 quads5 quads6 tris5 mesh1m mesh4m f3d-quads5 f3d-mesh1m f3d-mesh4m)
build="${ONDRIX_BUILD_DIR:-$here/build}"
scenes="${ONDRIX_BENCH_SCENES:-/tmp/ondrix-bench}"
log="${ONDRIX_BENCH_LOG:-$scenes/runs.log}"
mkdir -p "$scenes"
# Four raster threads for the software renderer, so that runs on different machines compare.
export LP_NUM_THREADS="${LP_NUM_THREADS:-4}"
# View > Curvature: the menu title at (60, 10) of the window, the entry 24 pixels
# below; a mesh has no curvature map, so for meshes View > Reflection, 48 below.
menu="60,10,24"
meshMenu="60,10,48"

need() { [ -s "$scenes/$1" ] || "$build/bench/bench_scenes" "$scenes" "$1"; }

# One run: prints the probe's line.
probe() {
  xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bench/screen_probe" "$@" 2>/dev/null || true
}

run_case() {
  local name="$1" program="$2"
  case "$name" in
    quads3) need quads.ox; probe --menu "$menu" -- "$program" "$scenes/quads.ox" -subst 3 ;;
    quads5) need quads.ox; probe --menu "$menu" -- "$program" "$scenes/quads.ox" -subst 5 ;;
    quads6) need quads.ox; probe --menu "$menu" --timeout 600 -- "$program" "$scenes/quads.ox" -subst 6 ;;
    tris5) need tris.ox; probe --menu "$menu" -- "$program" "$scenes/tris.ox" -subst 5 ;;
    mesh1m) need mesh1m.ox; probe --menu "$meshMenu" -- "$program" "$scenes/mesh1m.ox" ;;
    mesh4m) need mesh4m.ox; probe --menu "$meshMenu" --timeout 600 -- "$program" "$scenes/mesh4m.ox" ;;
    f3d-*) need "${name#f3d-}.ply"
      probe --title F3D -- f3d --resolution 700,700 "$scenes/${name#f3d-}.ply" ;;
  esac
}

fields=(first drag_frames drag_frame drag_catchup move_frame view peak_kib private_kib library_kib)
median_of() {  # field, lines on standard input
  grep -o "$1=[-0-9.]*" | cut -d= -f2 | sort -g | awk '{v[NR]=$1} END {if (NR==0) print "-"; else if (NR%2) print v[(NR+1)/2]; else print (v[NR/2]+v[NR/2+1])/2}'
}

echo "machine: $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg), LP_NUM_THREADS=$LP_NUM_THREADS"
printf '%-12s %-7s' case program
printf ' %12s' "${fields[@]}"
printf '\n'
for c in "${cases[@]}"; do
  programs=(before after)
  [[ "$c" == f3d-* ]] && programs=(f3d)
  declare -A lines=()
  for ((r = 1; r <= runs; r++)); do
    for p in "${programs[@]}"; do
      path="$before"; [ "$p" = after ] && path="$after"
      line="$(run_case "$c" "$path")"
      echo "$c $p run $r: $line" >>"$log"
      lines[$p]+="$line"$'\n'
    done
  done
  for p in "${programs[@]}"; do
    printf '%-12s %-7s' "$c" "$p"
    for f in "${fields[@]}"; do
      printf ' %12s' "$(printf '%s' "${lines[$p]}" | median_of "$f")"
    done
    printf '\n'
  done
  unset lines
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
