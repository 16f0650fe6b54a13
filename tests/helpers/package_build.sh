#!/bin/bash
# The package tests' fixture (ctest runs it before them): builds the source
# and the binary package from SOURCE into OUT with packaging/build-package.sh,
# without the unit tests (make test runs those itself). Where the build cannot
# be made here it writes the reason to OUT/SKIPPED and ends well, and the
# package tests skip with that reason.
#   bash tests/helpers/package_build.sh SOURCE OUT
set -uo pipefail
source=${1:?usage: package_build.sh SOURCE OUT}
out=${2:?usage: package_build.sh SOURCE OUT}
rm -rf "$out"
mkdir -p "$out" || exit 1

skip() { echo "$*" >"$out/SKIPPED"; echo "package_build: skipped: $*"; exit 0; }
for tool in dpkg-buildpackage dpkg-checkbuilddeps dh; do
  command -v "$tool" >/dev/null ||
    skip "$tool is not installed (debhelper, dpkg-dev: tools/install-deps.sh test installs them as root)"
done
unmet=$(cd "$source" && dpkg-checkbuilddeps -Pnocheck 2>&1) || skip "the package's build-dependencies are not met: $unmet"

log=$out/build.log
if ! DEB_BUILD_OPTIONS="nocheck parallel=3" bash "$source/packaging/build-package.sh" "$source" "$out" \
    -Pnocheck >"$log" 2>&1; then
  tail -n 40 "$log"
  echo "package_build: dpkg-buildpackage failed (log: $log)"
  exit 1
fi
echo "package_build: built $(cd "$out" && ls varno_*.deb)"
