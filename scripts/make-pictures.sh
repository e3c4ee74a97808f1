#!/usr/bin/env bash
# Renders the README's pictures of the example scenes with ondrix-snapshot.
#   scripts/make-pictures.sh [OUT_DIR [NAME...]]
# OUT_DIR defaults to docs/; NAMEs (shaded, curvature, highlight, needles, step)
# pick some of the pictures. ONDRIX_SNAPSHOT names the program to use; without
# it the project is built first.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
if [ -z "${ONDRIX_SNAPSHOT:-}" ]; then
  "$here/scripts/build.sh" >/dev/null
  build="${ONDRIX_BUILD_DIR:-$here/build}"
  case "$build" in /*) ;; *) build="$here/$build" ;; esac
  ONDRIX_SNAPSHOT="$build/ondrix-snapshot"
fi
out="${1:-$here/docs}"
[ $# -gt 0 ] && shift
mkdir -p "$out"
out="$(cd "$out" && pwd)"
wanted=" $* "
examples="$here/examples"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# picture NAME SIDE_FILE_TEXT... -- SNAPSHOT_ARGS...: renders NAME.png in a fresh
# working folder, so that only the side files given here are read.
picture() {
  local name="$1"
  shift
  if [ "$wanted" != "  " ] && [[ "$wanted" != *" $name "* ]]; then
    return 0
  fi
  rm -rf "$work/$name" && mkdir "$work/$name"
  while [ "$1" != "--" ]; do
    printf '%b' "${1#*=}" >"$work/$name/${1%%=*}"
    shift
  done
  shift
  (cd "$work/$name" && "$ONDRIX_SNAPSHOT" "$@" "$out/$name.png" >/dev/null)
  echo "$out/$name.png"
}

# The bicubic hull with one control point raised by 0.004, seen at an angle.
hull=(--turn x:-55 --turn z:25 "$examples/quad_hull_flaw.ox")
picture shaded -- "${hull[@]}"
picture curvature -- --mode curvature "${hull[@]}"
picture highlight -- --mode highlight "${hull[@]}"
# Needles only in thin slabs around four section planes of the paraboloid.
picture needles "IN.Clipping=# four sections\n4\n1 0 0 -0.5 0.02\n1 0 0 0 0.02\n1 0 0 0.5 0.02\n0 1 0 0 0.02\n" -- \
  --mode shaded,needles --turn z:30 --turn x:-60 "$examples/quad_paraboloid.ox"
# An imported STEP model: the torus, whose Gaussian curvature runs from
# -1/(r(R - r)) inside to 1/(r(R + r)) outside.
picture step -- --mode curvature --turn x:-60 --turn z:30 --zoom 1.8 "$examples/cad_torus.step"
