#!/bin/bash
# make demo: writes a small sample board under BUILD/demo/, runs varno on it
# the way a DOS board's data is run on Linux (its paths in VARNO.CFG are
# C:\RG\... and VARNO_DRIVE_C maps the drive), and shows the bulletin as the
# board's callers would see it.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
for program in mkbbs varno varnoview; do
  if [ ! -x "$build/$program" ]; then
    echo "demo: $build/$program is missing; run 'make' first" >&2
    exit 1
  fi
done

demo=$build/demo
rm -rf "$demo"
# Lower-case directories: the DOS names find them without regard to case.
mkdir -p "$demo/rg/data" "$demo/rg/misc"
"$build/mkbbs" --areas 12 --files 25 --seed 9 --top 15 \
  --data-path 'C:\RG\DATA\' --bulletin-path 'C:\RG\MISC\' "$demo/rg/data"

echo "demo: VARNO_DRIVE_C=$demo varno   (in $demo/rg/data)"
status=0
(cd "$demo/rg/data" && VARNO_DRIVE_C=$demo "$build/varno") || status=$?
if [ "$status" -ne 0 ]; then
  echo "demo: varno ended with status $status" >&2
  exit "$status"
fi

bulletin=$demo/rg/misc/VARNO.ASC
"$build/varnoview" --html "$bulletin" >"$demo/VARNO.html"
echo
echo "demo: the bulletin $bulletin, as the board's callers see it:"
"$build/varnoview" "$bulletin"
echo "demo: the same as a web page: $demo/VARNO.html"
