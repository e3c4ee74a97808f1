#!/usr/bin/env bash
# Checks that the Debian package installs on a fresh Debian 12 and works there:
# builds the package, makes a minimal Debian 12 root with debootstrap in a
# throw-away folder, installs the package in it with apt-get (which fetches the
# dependencies the package names), then, in that root, opens an installed
# example in the installed program under Xvfb and checks its lines (scene
# loaded, "room.bmp" found in the installed data folder), and checks that the
# desktop tools' triggers register the scene type and the desktop entry.
#
# Slow (downloads a Debian base system), so it is not part of ./test.sh.
# Needs root (debootstrap, chroot, a private mount of /proc). Nothing is
# installed on this machine: debootstrap, when missing, is unpacked from its
# Debian package into the work folder.
#
# usage: scripts/check-deb-install.sh [ROOT]
#   ROOT  folder for the Debian root; kept, and reused by a later run, when
#         given. Without it a temporary root is made and removed.
# Environment: ONDRIX_BUILD_DIR (default build), MIRROR (default: the Debian
# mirror of this machine's apt sources).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${ONDRIX_BUILD_DIR:-build}"
case "$build" in /*) ;; *) build="$here/$build" ;; esac
suite=bookworm
example=quad_paraboloid.ox

if [ "$(id -u)" -ne 0 ]; then
  echo "check-deb-install: needs root (debootstrap, chroot)" >&2
  exit 2
fi

work="$(mktemp -d)"
root="${1:-$work/root}"
cleanup() { rm -rf "$work"; }
trap cleanup EXIT

echo "== building the package"
"$here/scripts/build.sh" >/dev/null
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null 2>&1)
deb="$(ls "$work"/package/ondrix_*.deb)"
echo "$(basename "$deb"): $(dpkg-deb -f "$deb" Depends)"

if [ ! -x "$root/usr/bin/apt-get" ]; then
  debootstrap="$(command -v debootstrap || true)"
  if [ -z "$debootstrap" ]; then
    (cd "$work" && apt-get download -o APT::Sandbox::User=root debootstrap >/dev/null)
    dpkg-deb -x "$work"/debootstrap_*.deb "$work/debootstrap"
    export DEBOOTSTRAP_DIR="$work/debootstrap/usr/share/debootstrap"
    debootstrap="$work/debootstrap/usr/sbin/debootstrap"
  fi
  mirror="${MIRROR:-}"
  if [ -z "$mirror" ]; then
    mirror="$(awk '$1 == "URIs:" { print $2; exit }' /etc/apt/sources.list.d/*.sources 2>/dev/null || true)"
  fi
  if [ -z "$mirror" ]; then
    mirror="$(awk '$1 == "deb" && $3 ~ /^'"$suite"'$/ { print $2; exit }' /etc/apt/sources.list 2>/dev/null || true)"
  fi
  [ -n "$mirror" ] || { echo "check-deb-install: no Debian mirror found; set MIRROR" >&2; exit 2; }
  echo "== debootstrap $suite into $root"
  "$debootstrap" --variant=minbase "$suite" "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { tail -20 "$work/debootstrap.log"; exit 1; }
fi
cp "$deb" "$root/tmp/"
cp /etc/resolv.conf "$root/etc/resolv.conf"

# Runs inside the new root. The program is started in the home folder, as a
# desktop launcher starts it.
cat >"$root/tmp/check-inside.sh" <<EOF
#!/bin/bash
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
cd /tmp
apt-get update -qq
echo "== apt-get install ./$(basename "$deb")"
apt-get install -y --no-install-recommends ./$(basename "$deb") >/tmp/apt.log 2>&1 || { tail -30 /tmp/apt.log; exit 1; }
grep -E '^(Setting up|Unpacking) ondrix' /tmp/apt.log
echo "newly installed: \$(grep -c '^Setting up' /tmp/apt.log) packages"
if ldd /usr/bin/ondrix | grep 'not found'; then exit 1; fi

apt-get install -y --no-install-recommends xvfb xauth shared-mime-info desktop-file-utils >/tmp/apt2.log 2>&1 ||
  { tail -30 /tmp/apt2.log; exit 1; }
echo "== the desktop tools' caches"
grep -H 'glob' /usr/share/mime/application/x-ondrix-scene.xml
grep -H 'application/x-ondrix-scene=' /usr/share/applications/mimeinfo.cache

echo "== ondrix /usr/share/ondrix/examples/$example"
Xvfb :77 -screen 0 800x600x24 >/tmp/xvfb.log 2>&1 &
xvfb=\$!
sleep 2
cd /root
DISPLAY=:77 ondrix /usr/share/ondrix/examples/$example >/tmp/ondrix.out 2>/tmp/ondrix.err &
program=\$!
for i in \$(seq 1 120); do
  grep -q 'Texture file' /tmp/ondrix.out 2>/dev/null && break
  kill -0 \$program 2>/dev/null || break
  sleep 0.5
done
sleep 1
kill \$program 2>/dev/null || true
kill \$xvfb 2>/dev/null || true
wait \$program 2>/dev/null || true
cat /tmp/ondrix.out
grep -q 'Load complete. Total number of patches: 1,' /tmp/ondrix.out
grep -q 'Texture file room.bmp loaded successfully.' /tmp/ondrix.out
echo "== installed and working"
EOF
chmod +x "$root/tmp/check-inside.sh"

# A private mount namespace: the root's /proc is gone when the check ends.
unshare --mount --propagation private /bin/bash -c '
  mount -t proc proc "$1/proc"
  chroot "$1" /tmp/check-inside.sh' check "$root"
