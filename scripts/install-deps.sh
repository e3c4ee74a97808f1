#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Ondrix need.
# Quiet and quick when everything is already there.
set -euo pipefail

packages=(
  g++ cmake make pkg-config
  qtbase5-dev libqt5opengl5-dev
  libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri freeglut3-dev libx11-dev
  libegl-dev libegl-mesa0 libosmesa6-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libocct-foundation-dev libocct-modeling-data-dev libocct-modeling-algorithms-dev libocct-data-exchange-dev
  libtbb-dev libassimp-dev  # libtbb-dev: Debian's Open CASCADE CMake targets link libtbb.so
  xvfb xauth x11-utils fonts-dejavu-core
  # clipping trimmed cells against the faces' boundaries (Clipper)
  libpolyclipping-dev
  # the whole-program measurements drive the window through XTest
  libxtst-dev
  # checks of the desktop entry, the MIME type and the Debian package (dpkg-shlibdeps, file)
  desktop-file-utils shared-mime-info libglib2.0-bin dpkg-dev file
  # the comma locale below
  locales
  # Fuzz targets and the sanitizer run: clang with libFuzzer and the sanitizer
  # runtimes, llvm-symbolizer for their reports.
  clang libclang-rt-14-dev llvm
)
# A locale with a decimal comma, for the tests that run the program under one.
test_locale="de_DE.UTF-8"

has_test_locale() { locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; }

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && has_test_locale && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  # Several scripts started at once wait for each other's apt instead of failing on its lock.
  wait_lock=(-o DPkg::Lock::Timeout=600)
  $sudo apt-get "${wait_lock[@]}" update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get "${wait_lock[@]}" install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
fi
if ! has_test_locale; then
  echo "Generating the locale $test_locale"
  # localedef adds it and removes no other locale; listed in locale.gen too, so
  # that a later locale-gen keeps it.
  $sudo localedef -i de_DE -c -f UTF-8 "$test_locale" || true  # status 1 on mere warnings
  has_test_locale || { echo "Could not generate $test_locale" >&2; exit 1; }
  if ! grep -qsx "$test_locale UTF-8" /etc/locale.gen; then
    echo "$test_locale UTF-8" | $sudo tee -a /etc/locale.gen >/dev/null
  fi
fi
