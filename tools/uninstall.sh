#!/bin/bash
# make uninstall: removes what `make install` lays out under
# $DESTDIR$PREFIX, file by file, and the directories of VARNO's own that
# are then empty. The list comes from the same install rules, staged in a
# scratch directory, so nothing else under PREFIX is touched.
set -euo pipefail

build=${1:?usage: uninstall.sh BUILD PREFIX}
prefix=${2:?usage: uninstall.sh BUILD PREFIX}
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >/dev/null
cd "$stage"
find . \( -type f -o -type l \) -print0 | while IFS= read -r -d '' file; do
  target=${DESTDIR:-}/${file#./}
  if [ -e "$target" ] || [ -L "$target" ]; then
    rm -f -- "$target"
    echo "removed $target"
  fi
done
# Only VARNO's own directories (share/doc/varno and below), deepest first.
find . -depth -type d -path '*/varno*' -print0 | while IFS= read -r -d '' dir; do
  rmdir -- "${DESTDIR:-}/${dir#./}" 2>/dev/null || true
done
