#!/usr/bin/env bash
# Whole-program mesh loading, before and after a change:
#   bench/mesh_load.sh BEFORE AFTER [RUNS]
# BEFORE and AFTER are two ondrix programs. For meshes of 1 and 4 million
# vertices (grids of 1000 x 1000 and 2000 x 2000 vertices, two triangles a cell)
# and for 80,000 copies of one triangle (three vertices of 80,000 faces each),
# each program opens the scene RUNS times (3), in turn, under Xvfb; printed per
# program and mesh: the reading time the program reports ("Load complete ...
# time used") and its peak resident memory when the load is done (VmHWM, which
# the first frame does not reach yet), as the median of the runs.
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: bench/mesh_load.sh BEFORE AFTER [RUNS]" >&2
  exit 2
fi
before=$(realpath "$1") after=$(realpath "$2") runs=${3:-3}
here="$(cd "$(dirname "$0")" && pwd)"
build="${ONDRIX_BUILD_DIR:-$here/../build}"
cmake --build "$build" --target make_grid_mesh >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for n in 1000 2000; do
  "$build/bench/make_grid_mesh" $n "$work/grid$n.ox"
done
{
  printf '1 3 80000\n0 0 0\n1 0 0\n0 1 0\n'
  for i in $(seq 80000); do echo "3 0 1 2"; done
} > "$work/copies.ox"

# One load: prints "milliseconds peak-kB".
cat > "$work/once.sh" <<'ONCE'
#!/usr/bin/env bash
program=$1 scene=$2 out=$3
cd "$(dirname "$scene")"
"$program" "$scene" >"$out" 2>&1 &
pid=$!
until grep -q "Done. time used" "$out" 2>/dev/null; do
  if ! kill -0 $pid 2>/dev/null; then echo "failed"; exit 1; fi
  sleep 0.05
done
peak=$(awk '/VmHWM/ { print $2 }' /proc/$pid/status)
kill $pid
wait $pid 2>/dev/null || true
ms=$(sed -n 's/^Load complete.*time used: \([0-9]*\) milliseconds.*/\1/p' "$out")
echo "$ms $peak"
ONCE
chmod +x "$work/once.sh"

export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$work}"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  work=$1 runs=$2 before=$3 after=$4
  median() { sort -n | awk "{ v[NR] = \$1 } END { print v[int((NR + 1) / 2)] }"; }
  printf "%-8s %-22s %10s %10s\n" program mesh "load ms" "peak MB"
  for scene in grid1000 grid2000 copies; do
    : > "$work/before.$scene" ; : > "$work/after.$scene"
    for r in $(seq "$runs"); do
      "$work/once.sh" "$before" "$work/$scene.ox" "$work/out" >> "$work/before.$scene"
      "$work/once.sh" "$after" "$work/$scene.ox" "$work/out" >> "$work/after.$scene"
    done
    case $scene in
      grid1000) label="1,000,000 vertices" ;;
      grid2000) label="4,000,000 vertices" ;;
      copies) label="80,000 equal triangles" ;;
    esac
    for side in before after; do
      ms=$(awk "{ print \$1 }" "$work/$side.$scene" | median)
      kb=$(awk "{ print \$2 }" "$work/$side.$scene" | median)
      printf "%-8s %-22s %10s %10s\n" $side "$label" "$ms" "$((kb / 1024))"
    done
  done
' bash "$work" "$runs" "$before" "$after"
