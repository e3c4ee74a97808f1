#!/usr/bin/env bash
# Installs what is missing, builds the viewer and its tools (not the tests) and
# opens the viewer on the given scene (or the bundled example).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/install-deps.sh"
build="${ONDRIX_BUILD_DIR:-$here/build}"
case "$build" in /*) ;; *) build="$here/$build" ;; esac
info=false
case "${1:-}" in -h|--help|-V|--version) info=true ;; esac
if ! $info && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "./run.sh: no display to open the window on (DISPLAY is not set); ./test.sh runs the tests without one" >&2
  exit 1
fi
"$here/scripts/build.sh" --target ondrix ondrix-snapshot ondrix-convert room_texture >/dev/null
if [ $# -eq 0 ]; then
  set -- "$here/examples/quad_panel_dent.ox"
fi
exec "$build/ondrix" "$@"
