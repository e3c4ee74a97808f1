#!/usr/bin/env bash
# Installs what is missing, builds and opens the viewer on the given scene (or the bundled example).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh" >/dev/null
build="${ONDRIX_BUILD_DIR:-$here/build}"
case "$build" in /*) ;; *) build="$here/$build" ;; esac
if [ $# -eq 0 ]; then
  set -- "$here/examples/quad_panel_dent.ox"
fi
exec "$build/ondrix" "$@"
