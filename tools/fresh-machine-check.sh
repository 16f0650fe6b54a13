#!/bin/bash
# A newcomer's first two commands on a fresh Debian 12 machine: builds a
# minimal Debian root with debootstrap holding only what such a machine has
# (g++, CMake, GoogleTest and GoogleMock, Google Benchmark, clang with
# libFuzzer, groff-base, git, python3), clones this repository's committed
# main into the root's /root (mode 0700), and runs exactly `make demo` and
# then `make test` there with chroot, as root. Prints both outcomes.
# With --package it makes the check a distribution makes instead:
# `make package` (the source package and the binary one, built by
# dpkg-buildpackage with the unit tests, then lintian and hardening-check),
# and autopkgtest with its null runner on what that built, which installs
# the .deb in the root and runs debian/tests on the installed programs.
#
#   sudo tools/fresh-machine-check.sh [--package] [WORK_DIRECTORY]
#
# VARNO_REF names another branch or tag of this repository to clone.
# Takes minutes and needs a Debian package mirror: the one this machine's own
# apt sources use for bookworm's main (or DEBIAN_MIRROR); make test does not
# run it.
# The root is kept in WORK_DIRECTORY (default /var/tmp/varno-fresh-root) for
# a look afterwards; a second run starts again from a new one.
set -euo pipefail

[ "$(id -u)" = 0 ] || { echo "fresh-machine-check: must run as root (debootstrap, chroot)" >&2; exit 1; }
source=$(cd "$(dirname "$0")/.." && pwd)
package=no
if [ "${1:-}" = --package ]; then package=yes; shift; fi
work=${1:-/var/tmp/varno-fresh-root}
ref=${VARNO_REF:-main}
# The mirror this machine already trusts, as apt itself reads its sources
# (one-line and deb822 alike).
mirror=${DEBIAN_MIRROR:-$(apt-get indextargets --format '$(REPO_URI)' 'Identifier: Packages' \
  'Release: bookworm' 'Component: main' 2>/dev/null | head -n 1)}
[ -n "$mirror" ] || {
  echo "fresh-machine-check: no source of bookworm main in this machine's apt sources" \
       "(after apt-get update); name a mirror in DEBIAN_MIRROR" >&2
  exit 1
}
packages=g++,cmake,make,libgtest-dev,libgmock-dev,libbenchmark-dev,clang,libclang-rt-14-dev,groff-base,git,python3,ca-certificates

command -v debootstrap >/dev/null || {
  echo "fresh-machine-check: installing debootstrap from Debian" >&2
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap >/dev/null
}

mounted=()
cleanup() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2>/dev/null || true; done
}
trap cleanup EXIT

rm -rf "$work"
mkdir -p "$work"
echo "== debootstrap bookworm into $work" >&2
debootstrap --variant=minbase --include="$packages" bookworm "$work" "$mirror" >"$work.debootstrap.log" 2>&1 ||
  { tail -n 20 "$work.debootstrap.log" >&2; exit 1; }
cp /etc/resolv.conf "$work/etc/resolv.conf"
cat >"$work/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
EOF

mount -t proc proc "$work/proc"; mounted+=("$work/proc")
mount -t sysfs sys "$work/sys"; mounted+=("$work/sys")
mount --rbind /dev "$work/dev"; mount --make-rslave "$work/dev"; mounted+=("$work/dev")
mount -t tmpfs tmpfs "$work/tmp"; mounted+=("$work/tmp")
chmod 1777 "$work/tmp"

# The committed main (or VARNO_REF), as a clone would have it, in root's own
# 0700 home.
chmod 0700 "$work/root"
git clone -q --branch "$ref" "$source" "$work/root/varno"

run() {
  echo "== $1" >&2
  if chroot "$work" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
      LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive bash -c "cd /root/varno && $1" </dev/null >"$work.$2.log" 2>&1; then
    echo "fresh-machine-check: '$1' passed" ; tail -n 5 "$work.$2.log"
    return 0
  fi
  echo "fresh-machine-check: '$1' FAILED (log: $work.$2.log)"; tail -n 30 "$work.$2.log"
  return 1
}
status=0
if [ "$package" = yes ]; then
  run "make package" package || exit 1
  run "apt-get install -y -qq --no-install-recommends autopkgtest >/dev/null &&
       autopkgtest build/varno_*_\$(dpkg --print-architecture).changes -- null" autopkgtest || status=1
  exit $status
fi
run "make demo" demo || status=1
run "make test" test || status=1
exit $status
