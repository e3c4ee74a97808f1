#!/usr/bin/env bash
# Ondrix against its peers, side by side, in shuffled rounds: each round runs
# every case's two sides once, in a random order, so that a busy moment of the
# machine falls on either side alike; medians of the rounds and their ratios
# (Ondrix / peer; below 1 Ondrix is faster or smaller) are printed per case.
#
#   bench/peer_rounds.sh [ROUNDS] [CASE ...]
#
# ROUNDS defaults to 3. Cases (default all):
#   ply1m ply4m        binary PLY grids of 1 M and 4 M vertices: start to the
#                      surface on screen, and peak resident memory, vs f3d
#   ply1m-ascii stl1m stl250k-ascii obj1m   the same for the other mesh files
#   still-quads5       6499 bicubic patches at level 5 (f3d: their samples as
#                      PLY): from the last move of a drag to its last picture,
#                      the still one (the drag's lag)
#   still-blocks       the same on a STEP file of 3753 faces
#   hull25k            a ship-hull-like STEP of 18 faces, 25,200 pieces at its
#                      default level: start to the surface on screen and the
#                      drag's frames, vs f3d
#   step2500           2500 B-spline faces in STEP to the surface, vs f3d, and
#                      vs Open CASCADE's own read, transfer and mesh (occt_step_mesh)
#   snap100            100 pictures of a mesh: one ondrix-snapshot batch vs
#                      f3d --output, 15 processes at once
# f3d is Debian's, installed here with apt-get when it is missing (a bench
# peer, never a dependency of the viewer). Models are written once into
# $ONDRIX_PEER_MODELS (default /tmp/ondrix-peer-models) by make_peer_models and
# bench_scenes; every run's line goes to the log there.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
rounds="${1:-3}"
shift || true
cases=("$@")
[ ${#cases[@]} -eq 0 ] && cases=(ply1m ply4m ply1m-ascii stl1m stl250k-ascii obj1m still-quads5 still-blocks step2500 snap100)
build="${ONDRIX_BUILD_DIR:-$here/build}"
models="${ONDRIX_PEER_MODELS:-/tmp/ondrix-peer-models}"
log="$models/runs.log"
mkdir -p "$models"
export LP_NUM_THREADS="${LP_NUM_THREADS:-4}"

if ! command -v f3d >/dev/null; then
  echo "f3d is missing: installing Debian's f3d as the bench peer" >&2
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends f3d >&2
fi
# ONDRIX_BENCH_BUILT=1: $ONDRIX_BUILD_DIR holds the programs already (a copy
# of a build, so that the build folder can change while the rounds run).
[ -n "${ONDRIX_BENCH_BUILT:-}" ] || cmake --build "$build" -j"${ONDRIX_JOBS:-4}" --target ondrix ondrix-snapshot \
  make_peer_models bench_scenes screen_probe occt_step_mesh >/dev/null

model() {  # NAME: written when missing
  [ -s "$models/$1" ] && return
  case "$1" in
    quads.ox|quads5.ply) "$build/bench/bench_scenes" "$models" "$1" >/dev/null ;;
    *) "$build/bench/make_peer_models" "$models" "$1" >/dev/null ;;
  esac
}

probe() {  # screen_probe's line for a viewer under its own Xvfb
  xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bench/screen_probe" --timeout 300 "$@" 2>/dev/null || true
}
# The first picture is not the "Opening" progress dialog over the middle.
ondrix() { probe --not-while Opening -- "$build/ondrix" "$@"; }
f3d_probe() { probe --title F3D -- f3d --resolution 700,700 "$@"; }

# Seconds of wall time of a command, as "wall=S".
walltime() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || true
  end=$(date +%s.%N)
  echo "wall=$(awk -v a="$start" -v b="$end" 'BEGIN {print b - a}')"
}

snap_ondrix() {
  rm -rf "$models/snap-out"
  walltime "$build/ondrix-snapshot" --out-dir "$models/snap-out" "$models"/snap/*.ply
}
snap_f3d() {
  rm -rf "$models/snap-f3d" && mkdir -p "$models/snap-f3d"
  walltime xvfb-run -a -s "-screen 0 1280x1024x24" bash -c "ls '$models'/snap/*.ply | xargs -P 15 -I{} sh -c \
    'f3d --resolution 700,700 --output=\"$models/snap-f3d/\$(basename {} .ply).png\" {}'"
}
snap_scenes() {
  [ -d "$models/snap" ] && return
  mkdir -p "$models/snap"
  # A small mesh (a grid of 100 x 100 vertices, binary PLY) for each picture.
  python3 - "$models" <<'PY'
import struct, sys, math
d = sys.argv[1]
side = 100
v = [(i * 0.4, j * 0.4, 0.2 * math.sin(1.2 * i * 0.4) * math.cos(0.8 * j * 0.4)) for j in range(side) for i in range(side)]
f = []
for j in range(side - 1):
    for i in range(side - 1):
        a = j * side + i; b = a + 1; c = a + side + 1; e = a + side
        f += [(a, b, c), (a, c, e)]
head = ("ply\nformat binary_little_endian 1.0\nelement vertex %d\nproperty float x\nproperty float y\n"
        "property float z\nelement face %d\nproperty list uchar int vertex_indices\nend_header\n" % (len(v), len(f)))
body = b"".join(struct.pack("<3f", *p) for p in v) + b"".join(struct.pack("<B3i", 3, *t) for t in f)
for k in range(100):
    open("%s/snap/m%03d.ply" % (d, k), "wb").write(head.encode() + body)
PY
}

# run CASE SIDE: one run's line of figures.
run() {
  case "$1:$2" in
    ply1m:ondrix) ondrix "$models/grid1m.ply" ;;
    ply1m:peer) f3d_probe "$models/grid1m.ply" ;;
    ply4m:ondrix) ondrix "$models/grid4m.ply" ;;
    ply4m:peer) f3d_probe "$models/grid4m.ply" ;;
    ply1m-ascii:ondrix) ondrix "$models/grid1m-ascii.ply" ;;
    ply1m-ascii:peer) f3d_probe "$models/grid1m-ascii.ply" ;;
    stl1m:ondrix) ondrix "$models/grid1m.stl" ;;
    stl1m:peer) f3d_probe "$models/grid1m.stl" ;;
    stl250k-ascii:ondrix) ondrix "$models/grid250k-ascii.stl" ;;
    stl250k-ascii:peer) f3d_probe "$models/grid250k-ascii.stl" ;;
    obj1m:ondrix) ondrix "$models/grid1m.obj" ;;
    obj1m:peer) f3d_probe "$models/grid1m.obj" ;;
    still-quads5:ondrix) ondrix "$models/quads.ox" -subst 5 ;;
    still-quads5:peer) f3d_probe "$models/quads5.ply" ;;
    still-blocks:ondrix) ondrix "$models/blocks.step" ;;
    still-blocks:peer) f3d_probe "$models/blocks.step" ;;
    hull25k:ondrix) ondrix "$models/hull25k.step" ;;
    hull25k:peer) f3d_probe "$models/hull25k.step" ;;
    step2500:ondrix) ondrix "$models/bspline2500.step" ;;
    step2500:peer) f3d_probe "$models/bspline2500.step" ;;
    step2500:floor) walltime "$build/bench/occt_step_mesh" "$models/bspline2500.step" ;;
    snap100:ondrix) snap_ondrix ;;
    snap100:peer) snap_f3d ;;
  esac
}
sides_of() { [ "$1" = step2500 ] && echo "ondrix peer floor" || echo "ondrix peer"; }
# The figure each case compares.
figures_of() {
  case "$1" in
    ply*|stl*|obj*) echo "first peak_kib" ;;
    still-*) echo "drag_catchup first" ;;
    hull25k) echo "first drag_frame drag_catchup" ;;
    step2500) echo "first" ;;
    snap100) echo "wall" ;;
  esac
}

for c in "${cases[@]}"; do
  case "$c" in
    ply1m|ply1m-ascii|stl1m|obj1m) model grid1m.ply; model grid1m-ascii.ply; model grid1m.stl; model grid1m.obj ;;
    ply4m) model grid4m.ply ;;
    stl250k-ascii) model grid250k-ascii.stl ;;
    still-quads5) model quads.ox; model quads5.ply ;;
    still-blocks) model blocks.step ;;
    hull25k) model hull25k.step ;;
    step2500) model bspline2500.step ;;
    snap100) snap_scenes ;;
  esac
done

results="$(mktemp -d)"
trap 'rm -rf "$results"' EXIT
echo "machine: $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg), LP_NUM_THREADS=$LP_NUM_THREADS, $rounds rounds"
for ((r = 1; r <= rounds; r++)); do
  runs=()
  for c in "${cases[@]}"; do
    for s in $(sides_of "$c"); do runs+=("$c:$s"); done
  done
  while read -r one; do
    c="${one%%:*}" s="${one#*:}"
    line="$(run "$c" "$s")"
    echo "round $r $c $s: $line" >>"$log"
    echo "$line" >>"$results/$c.$s"
  done < <(printf '%s\n' "${runs[@]}" | shuf)
done

median_of() {  # FIELD FILE
  grep -o "$1=[-0-9.]*" "$2" | cut -d= -f2 | sort -g |
    awk '{v[NR]=$1} END {if (NR==0) print "-"; else if (NR%2) print v[(NR+1)/2]; else print (v[NR/2]+v[NR/2+1])/2}'
}
printf '%-15s %-12s %12s %12s %12s %8s\n' case figure ondrix peer floor ratio
for c in "${cases[@]}"; do
  for f in $(figures_of "$c"); do
    o=$(median_of "$f" "$results/$c.ondrix")
    p=$(median_of "$f" "$results/$c.peer")
    fl="-"
    [ -f "$results/$c.floor" ] && fl=$(median_of wall "$results/$c.floor")
    ratio=$(awk -v a="$o" -v b="$p" 'BEGIN {if (b > 0 && a != "-") printf "%.2f", a / b; else print "-"}')
    printf '%-15s %-12s %12s %12s %12s %8s\n' "$c" "$f" "$o" "$p" "$fl" "$ratio"
    if [ "$fl" != "-" ] && [ "$f" = first ]; then
      printf '%-15s %-12s %12s %12s %12s %8s\n' "$c" "vs floor" "$o" "" "$fl" \
        "$(awk -v a="$o" -v b="$fl" 'BEGIN {if (b > 0) printf "%.2f", a / b; else print "-"}')"
    fi
  done
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
