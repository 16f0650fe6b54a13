#!/bin/bash
# Prints each test that CTest's last run in build directory $1 skipped, with
# the reason the test gave, so that what did not run is seen, not guessed.
log=${1:-build}/Testing/Temporary/LastTest.log
[ -f "$log" ] || exit 0
awk '
  /^[0-9]+\/[0-9]+ Test: / { name = $3; next }
  /: Skipped$/ { getline reason; skipped[name] = reason; next }
  END { for (n in skipped) printf "skipped: %s: %s\n", n, skipped[n] }
' "$log" | sort
