#!/usr/bin/env bash
# A fuzz target in the test run.
#   check.sh replay BINARY   runs every input kept for the target once
#   check.sh fuzz BINARY     fuzzes from those inputs for $ONDRIX_FUZZ_SECONDS
#                            (30; 0 skips)
# New inputs go to a scratch folder (the repository is not touched); a crash,
# leak, timeout or excess of memory fails the test, its input kept in
# BUILD/fuzz/artifacts/ and printed.
set -euo pipefail
mode=$1 binary=$2
name=$(basename "$binary")
here="$(cd "$(dirname "$0")" && pwd)"
# Leaks inside the libraries (Open CASCADE, assimp) are theirs, not the targets'.
export LSAN_OPTIONS="suppressions=$(dirname "$here")/tests/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
read -r -a options < "$(dirname "$binary")/$name.options"
folders=()
for kind in seeds corpus regressions; do
  [ -d "$here/$kind/$name" ] && folders+=("$here/$kind/$name")
done
artifacts="$(dirname "$binary")/artifacts"
mkdir -p "$artifacts"
prefix="$artifacts/$name-$$-"
options+=(-artifact_prefix="$prefix")

case $mode in
replay)
  inputs=()
  if [ ${#folders[@]} -gt 0 ]; then
    while IFS= read -r -d '' f; do inputs+=("$f"); done < <(find "${folders[@]}" -type f -print0 | sort -z)
  fi
  if [ ${#inputs[@]} -eq 0 ]; then
    echo "no inputs for $name"
    exit 0
  fi
  # Given files (not folders), libFuzzer runs each once and fuzzes nothing.
  exec "$binary" "${options[@]}" "${inputs[@]}"
  ;;
fuzz)
  seconds="${ONDRIX_FUZZ_SECONDS:-30}"
  if [ "$seconds" -le 0 ]; then
    echo "fuzzing left out (ONDRIX_FUZZ_SECONDS=$seconds)"
    exit 0
  fi
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  "$binary" "${options[@]}" -max_total_time="$seconds" -print_final_stats=1 "$scratch" "${folders[@]}" 2>"$scratch.log" || {
    status=$?
    tail -n 60 "$scratch.log"
    for a in "$prefix"*; do
      [ -f "$a" ] && { echo "input $a:"; base64 "$a"; }
    done
    rm -f "$scratch.log"
    exit $status
  }
  grep -E "^(#[0-9]+.*DONE|stat::)" "$scratch.log" || true
  rm -f "$scratch.log"
  ;;
*)
  echo "usage: check.sh replay BINARY | check.sh fuzz BINARY" >&2
  exit 2
  ;;
esac
