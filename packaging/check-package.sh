#!/bin/bash
# Checks the Debian package that `make package` wrote to BUILD with lintian,
# Debian's own checker: any error fails, warnings are shown; then the
# hardening of its three programs with hardening-check (devscripts): a check
# that fails fails the script. Where a checker is not installed its check is
# left out, and the script says so.
#   bash packaging/check-package.sh BUILD
set -euo pipefail
build=${1:?usage: check-package.sh BUILD}
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture 2>/dev/null || uname -m)
package="$build/varno_${version}_${arch}.deb"
if [ ! -f "$package" ]; then
  echo "check-package: no $package (run cpack in $build first)" >&2
  exit 1
fi
if command -v lintian >/dev/null; then
  # lintian warns about root on standard error; the package's findings go to
  # standard output, one line each.
  lintian --fail-on error --tag-display-limit 0 "$package" 2> >(grep -v 'root privileges' >&2)
  echo "check-package: lintian found no error in $package"
else
  echo "check-package: lintian is not installed, $package is not checked by it" >&2
fi

if ! command -v hardening-check >/dev/null; then
  echo "check-package: hardening-check is not installed (devscripts), the programs' hardening is not checked" >&2
  exit 0
fi
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$package" "$unpacked"
# Two of its checks are left out. Control-flow protection is no part of
# Debian 12's flags, and its C start-up files do not carry it, so no program
# built there has it. The fortify check looks for *_chk calls, and these
# programs, built with fortify, make none: packaging/lintian-overrides says
# why.
hardening-check --nocfprotection --nofortify "$unpacked"/usr/bin/{varno,varnocfg,varnoview}
echo "check-package: hardening-check found the programs hardened"
