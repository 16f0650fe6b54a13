#!/bin/bash
# Checks the Debian package that `make package` wrote to BUILD with lintian,
# Debian's own checker: any error fails, warnings are shown. Where lintian is
# not installed the package is left unchecked, and the script says so.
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
if ! command -v lintian >/dev/null; then
  echo "check-package: lintian is not installed, $package is not checked" >&2
  exit 0
fi
# lintian warns about root on standard error; the package's findings go to
# standard output, one line each.
lintian --fail-on error --tag-display-limit 0 "$package" 2> >(grep -v 'root privileges' >&2)
echo "check-package: lintian found no error in $package"
