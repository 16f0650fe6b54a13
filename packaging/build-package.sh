#!/bin/bash
# Builds the Debian source package and the binary package from debian/ the
# way a distribution does, with dpkg-buildpackage, in a copy of the source:
# OUT/varno-VERSION/ holds the copy, and OUT the .dsc, the source tarball,
# the .deb, its debug symbols, the .buildinfo and the .changes. The copy holds
# the files git knows of (tracked or not ignored), or, outside a git clone,
# every file but the build directories; nothing is written outside OUT.
# Further arguments go to dpkg-buildpackage; DEB_BUILD_OPTIONS is passed on
# (nocheck skips the unit tests, parallel=N sets the jobs).
#   bash packaging/build-package.sh SOURCE OUT [DPKG-BUILDPACKAGE-OPTIONS]
set -euo pipefail
source=$(cd "${1:?usage: build-package.sh SOURCE OUT [OPTIONS]}" && pwd)
out=${2:?usage: build-package.sh SOURCE OUT [OPTIONS]}
shift 2

version=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Version)
mkdir -p "$out"
out=$(cd "$out" && pwd)
copy=$out/varno-$version
rm -rf "$copy" "$out"/varno_"$version"[._]* "$out"/varno-dbgsym_"$version"_*
mkdir "$copy"

files() {
  if git -C "$source" rev-parse --show-toplevel 2>/dev/null | grep -qxF "$source"; then
    git -C "$source" ls-files -z --cached --others --exclude-standard
  else
    (cd "$source" && find . -path './build*' -prune -o -path ./.git -prune -o \
      \( -type f -o -type l \) -print0)
  fi
}
# A file deleted from the work tree but not from git's index stays out.
files | (cd "$source" && while IFS= read -r -d '' file; do
  [ -e "$file" ] || [ -L "$file" ] && printf '%s\0' "$file"
done) | tar -C "$source" --null -T - -cf - | tar -C "$copy" -xf -

cd "$copy"
dpkg-buildpackage -us -uc "$@"
