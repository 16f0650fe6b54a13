#!/bin/bash
# What the Makefile runs before it configures: checks that the tools and
# libraries a target needs are present and, when some are missing, installs
# exactly those from Debian's packages (as root) or stops with the one
# command that would (as another user). Nothing touches the network when
# nothing is missing.
#
#   tools/install-deps.sh build|test|fuzz|bench|package
#
# build: a C++ compiler, CMake, the terminfo headers and library.
# test: build's, GoogleTest and GoogleMock, tmux, groff; and, when they can be had,
#       Chromium (the web page's test), less (a manual page's example),
#       debhelper, build-essential, lintian and devscripts (the package's
#       tests) and systemd (the units' tests), whose tests say why they are
#       skipped where these are missing.
# fuzz: build's, clang with its libFuzzer runtime.
# bench: build's, Google Benchmark; strace (the system calls per listing)
#        and perf (the profiles of docs/performance.md), wanted.
# package: build's, the package's build-dependencies (debian/control:
#          debhelper, GoogleTest and GoogleMock, groff for the unit tests),
#          lintian, devscripts (hardening-check).
set -euo pipefail

needed=()    # without these the target cannot be made
wanted=()    # these only let more tests run

have_header() { [ -e "/usr/include/$1" ]; }
have_library() { compgen -G "/usr/lib/*/$1" >/dev/null || compgen -G "/usr/lib/$1" >/dev/null; }
have_package() { dpkg-query -W -f '${Status}' "$1" 2>/dev/null | grep -q 'ok installed'; }
need() { needed+=("$1"); }
want() { wanted+=("$1"); }

check_build() {
  command -v g++ >/dev/null || need g++
  command -v cmake >/dev/null || need cmake
  command -v make >/dev/null || need make
  { have_header term.h && have_library libtinfo.so; } || need libncurses-dev
}

check_test() {
  have_header gtest/gtest.h || need libgtest-dev
  have_header gmock/gmock.h || need libgmock-dev
  command -v tmux >/dev/null || need tmux
  command -v groff >/dev/null || need groff-base
  command -v less >/dev/null || want less
  command -v chromium >/dev/null || want chromium
  [ -e /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf ] || want fonts-dejavu-core
  command -v dh >/dev/null || want debhelper
  have_package build-essential || want build-essential
  command -v lintian >/dev/null || want lintian
  command -v hardening-check >/dev/null || want devscripts
  command -v systemd-analyze >/dev/null || want systemd
}

check_fuzz() {
  command -v clang++ >/dev/null || need clang
  local version
  version=$( (clang++ --version 2>/dev/null || true) | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -n 1)
  compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" >/dev/null ||
    need "libclang-rt-${version:-14}-dev"
}

check_bench() {
  have_header benchmark/benchmark.h || need libbenchmark-dev
  command -v strace >/dev/null || want strace
  command -v perf >/dev/null || want linux-perf
}

check_package() {
  # dpkg-buildpackage asks for Debian's build-essential itself, beside the
  # build-dependencies of debian/control.
  have_package build-essential || need build-essential
  have_header gtest/gtest.h || need libgtest-dev
  have_header gmock/gmock.h || need libgmock-dev
  command -v groff >/dev/null || need groff-base
  command -v dh >/dev/null || need debhelper
  command -v dpkg-buildpackage >/dev/null || need dpkg-dev
  command -v lintian >/dev/null || need lintian
  command -v hardening-check >/dev/null || need devscripts
}

target=${1:-build}
check_build
case "$target" in
  build) ;;
  test) check_test ;;
  fuzz) check_fuzz ;;
  bench) check_bench ;;
  package) check_package ;;
  *) echo "install-deps: unknown target '$target'" >&2; exit 64 ;;
esac

[ ${#needed[@]} -eq 0 ] && [ ${#wanted[@]} -eq 0 ] && exit 0

if [ "$(id -u)" != 0 ]; then
  if [ ${#needed[@]} -gt 0 ]; then
    all=("${needed[@]}" "${wanted[@]}")
    echo "varno: missing Debian packages; install them with: sudo apt-get install ${all[*]}" >&2
    exit 1
  fi
  echo "varno: some tests will be skipped; to run them: sudo apt-get install ${wanted[*]}" >&2
  exit 0
fi

export DEBIAN_FRONTEND=noninteractive
all=("${needed[@]}" "${wanted[@]}")
echo "varno: installing from Debian: ${all[*]}" >&2
if ! apt-get update -qq >/dev/null; then
  [ ${#needed[@]} -eq 0 ] && { echo "varno: apt-get update failed; tests that need ${wanted[*]} will be skipped" >&2; exit 0; }
  echo "varno: apt-get update failed; cannot install ${needed[*]}" >&2
  exit 1
fi
if apt-get install -y -qq --no-install-recommends "${all[@]}" >/dev/null 2>&1; then
  exit 0
fi
# One of the optional packages may be what failed: the needed ones alone.
if [ ${#needed[@]} -gt 0 ]; then
  apt-get install -y -qq --no-install-recommends "${needed[@]}" >/dev/null ||
    { echo "varno: could not install ${needed[*]}" >&2; exit 1; }
fi
echo "varno: could not install ${wanted[*]}; the tests that need them will be skipped" >&2
