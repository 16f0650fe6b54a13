# The table of bench/run.sh, sourced by it once every measurement is in
# $SCRATCH: medians, ratios and each figure beside its target.

ms() { awk -v s="$(median "$1" 1)" 'BEGIN {if (s == "nan") print "nan"; else printf "%.1f", s * 1000}'; }
mib() { awk -v k="$(median "$1" 2)" 'BEGIN {if (k == "nan") print "nan"; else printf "%.2f", k / 1024}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (a == "nan" || b == "nan" || b == 0) print "nan"; else printf "%.2f", a / b}'; }
# The ratios of two programs' wall times, one per round, sorted.
roundRatios() {  # NAME NAME
  if [ ! -s "$SCRATCH/$1" ] || [ ! -s "$SCRATCH/$2" ]; then return; fi
  paste -d ' ' <(awk '{print $1}' "$SCRATCH/$1") <(awk '{print $1}' "$SCRATCH/$2") |
    awk '$2 > 0 {printf "%.6f\n", $1 / $2}' | sort -g
}
# The median over the rounds of the ratio of two programs' wall times, each
# pair measured in the same round.
roundRatio() {  # NAME NAME
  roundRatios "$1" "$2" | awk '{v[NR]=$1} END {if (NR == 0) print "nan"; else printf "%.2f", v[int((NR+1)/2)]}'
}
# The spread of the same ratios: the lowest and the highest round.
roundSpread() {  # NAME NAME
  roundRatios "$1" "$2" | awk '{v[NR]=$1} END {if (NR > 0) printf "rounds %.2f-%.2f", v[1], v[NR]}'
}
# The spread of one measurement's wall times, in ms.
msSpread() {
  [ -s "$SCRATCH/$1" ] || return 0
  awk '{print $1 * 1000}' "$SCRATCH/$1" | sort -g | awk '{v[NR]=$1} END {printf "%.1f-%.1f", v[1], v[NR]}'
}
# The median CPU time (user + system) of a measurement, in ms.
cpu() {
  [ -s "$SCRATCH/$1" ] || { echo nan; return; }
  awk '{printf "%.6f\n", $4 + $5}' "$SCRATCH/$1" | sort -g |
    awk '{v[NR]=$1} END {printf "%.1f", v[int((NR+1)/2)] * 1000}'
}
bytes() { median "$1" 1; }
difference() { awk -v a="$(bytes "$1")" -v b="$(bytes "$2")" 'BEGIN {if (a == "nan" || b == "nan") print "nan"; else print a - b}'; }

# One line: figure, value, the target as an awk condition on v, its text.
row() {  # FIGURE VALUE CONDITION TARGET [NOTE]
  local verdict
  verdict=$(awk -v v="$2" "BEGIN {if (v == \"nan\") print \"n/a\"; else if ($3) print \"ok\"; else print \"MISS\"}")
  printf '%-48s %12s  %-10s %-5s %s\n' "$1" "$2" "$4" "$verdict" "${5:-}"
}
plain() { printf '%-48s %12s  %s\n' "$1" "$2" "${3:-}"; }

for name in varnoL varnoR inTurnL inTurnR varnoS varnoC varnoC0 varnoH cfgL cfgS cfgH blockL block64L block64R block64C0 mapL blockR \
  recordL catL coldVarnoL coldParallelL coldBlock64L; do
  if failed "$name"; then echo "warning: $name ended with a non-zero status in some runs" >&2; fi
done

# A ratio of two measurements of the same rounds, beside its target.
pairRow() {  # FIGURE NAME NAME CONDITION TARGET
  row "$1" "$(roundRatio "$2" "$3")" "$4" "$5" "($(roundSpread "$2" "$3"))"
}
pairPlain() {  # FIGURE NAME NAME
  plain "$1" "$(roundRatio "$2" "$3")" "(information; $(roundSpread "$2" "$3"))"
}
timing() {  # FIGURE NAME
  plain "$1" "$(ms "$2")" "cpu $(cpu "$2") ms; runs $(msSpread "$2") ms"
}

rssS=$(mib varnoS) rssL=$(mib varnoL)

echo
echo "VARNO benchmark: median of $RUNS runs ($PTY_RUNS for the terminal, $COLD_RUNS cold), page cache warm unless cold"
echo "machine: $(nproc) x $(awk -F': ' '/model name/ {print $2; exit}' /proc/cpuinfo), $(uname -sr)"
echo "ratios: the median over the rounds of the two programs' ratio in each round; the spread is the lowest and the highest round"
echo
printf '%-48s %12s  %-10s %s\n' figure measured target verdict
timing "board L: varno (ms)" varnoL
timing "board L: 64 KiB block reader, the floor (ms)" block64L
timing "board L: block reader, 1 MiB (ms)" blockL
timing "board L: mmap scan (ms)" mapL
timing "board L: cat to /dev/null (ms)" catL
timing "board L: one-record-per-read scan (ms)" recordL
pairRow "board L: varno / 64 KiB floor" varnoL block64L "v <= 1.05" "<= 1.05"
pairPlain "board L: varno / 1 MiB reader" varnoL blockL
pairPlain "board L: varno / mmap scan" varnoL mapL
pairRow "board L: varno / cat" varnoL catL "v < 1" "< 1"
pairPlain "board L: one-record-per-read scan / varno" recordL varnoL
pairPlain "board L: listings read in turn / 64 KiB floor" inTurnL block64L
timing "board R: varno (ms)" varnoR
timing "board R: 64 KiB block reader, the floor (ms)" block64R
timing "board R: block reader, 1 MiB (ms)" blockR
pairRow "board R: varno / 64 KiB floor" varnoR block64R "v <= 1.05" "<= 1.05"
pairPlain "board R: varno / 1 MiB reader" varnoR blockR
pairRow "board R: varno / board L: varno" varnoR varnoL "v <= 1.1" "<= 1.1"
pairPlain "board R: listings read in turn / 64 KiB floor" inTurnR block64R
timing "board C0: lower-case listings (ms)" varnoC0
timing "board C0: 64 KiB block reader, the floor (ms)" block64C0
timing "board C: the same among 100,000 other files (ms)" varnoC
pairRow "board C0: varno / 64 KiB floor" varnoC0 block64C0 "v <= 1.05" "<= 1.05"
pairRow "board C / board C0" varnoC varnoC0 "v <= 2" "<= 2"
pairRow "board C0 / board L (exact-case names)" varnoC0 varnoL "v <= 1.05" "<= 1.05"
if [ -n "$COLD_SKIPPED" ]; then
  plain "cold cache: skipped" "" "($COLD_SKIPPED)"
else
  timing "cold, board L: varno (ms)" coldVarnoL
  timing "cold, board L: 8 parallel 64 KiB readers (ms)" coldParallelL
  timing "cold, board L: one 64 KiB reader (ms)" coldBlock64L
  pairRow "cold, board L: varno / 8 parallel readers" coldVarnoL coldParallelL "v <= 1.25" "<= 1.25"
  pairPlain "cold, board L: varno / one 64 KiB reader" coldVarnoL coldBlock64L
fi
if [ -n "$STRACE_SKIPPED" ]; then
  plain "system calls per listing: skipped" "" "($STRACE_SKIPPED)"
else
  # The calls column of strace -c's summary: a named call's, or the total.
  calls() { awk -v c="$2" '$NF == c {print $4; exit}' "$SCRATCH/$1"; }
  # A listing's reads are read(2) and the first one, preadv2(2), that takes
  # only what the page cache holds.
  reads() { awk '$NF == "read" || $NF == "preadv2" {n += $4} END {print n + 0}' "$SCRATCH/$1"; }
  perListing=$(awk -v tL="$(calls straceL total)" -v rL="$(reads straceL)" \
    -v tS="$(calls straceS total)" -v rS="$(reads straceS)" \
    'BEGIN {if (tL == "" || tS == "") print "nan"; else printf "%.2f", ((tL - rL) - (tS - rS)) / (1024 - 10)}')
  row "system calls per listing beyond its reads (L)" "$perListing" "v <= 3.2" "<= 3.2" \
    "(strace -c; L less S over 1014 listings)"
fi
for board in S L R C0 C H; do
  row "peak RSS, board $board (MiB)" "$(mib "varno$board")" "v <= 8" "<= 8"
done
row "peak RSS, board L / board S" "$(ratio "$rssL" "$rssS")" "v <= 1.05" "<= 1.05"
row "varnocfg: start to selection screen (ms)" "$(ms cfgL)" "v < 50" "< 50"
# The same board with a VARNO.CFG of 64 MiB: memory as in an ordinary run.
difference_mib() { awk -v a="$(mib "$1")" -v b="$(mib "$2")" 'BEGIN {if (a == "nan" || b == "nan") print "nan"; else printf "%.2f", a - b}'; }
row "peak RSS, varno, 64 MiB VARNO.CFG - ordinary (MiB)" "$(difference_mib varnoH varnoS)" "v <= 1" "<= 1" \
  "($(ms varnoH) ms)"
row "peak RSS, varnocfg D, 64 MiB VARNO.CFG - ordinary" "$(difference_mib cfgH cfgS)" "v <= 1" "<= 1" \
  "($(ms cfgH) ms)"
row "pty bytes: whole varno run, board L" "$(bytes ptyVarno)" "v <= 16384" "<= 16384"
row "pty bytes: one Down within the page" "$(difference ptyDown ptyBase)" "v <= 400" "<= 400" \
  "(alone: $(bytes ptyDownAlone))"
row "pty bytes: one Page Down" "$(difference ptyPgdn ptyBase)" "v <= 4096" "<= 4096" \
  "(alone: $(bytes ptyPgdnAlone))"
row "pty bytes: one Insert (after Delete)" "$(difference ptyIns ptyDel)" "v <= 4096" "<= 4096" \
  "(alone: $(bytes ptyInsAlone))"
