# The table of bench/run.sh, sourced by it once every measurement is in
# $SCRATCH: medians, ratios and each figure beside its target.

ms() { awk -v s="$(median "$1" 1)" 'BEGIN {if (s == "nan") print "nan"; else printf "%.1f", s * 1000}'; }
mib() { awk -v k="$(median "$1" 2)" 'BEGIN {if (k == "nan") print "nan"; else printf "%.2f", k / 1024}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (a == "nan" || b == "nan" || b == 0) print "nan"; else printf "%.2f", a / b}'; }
# The median over the rounds of the ratio of two programs' wall times, each
# pair measured in the same round.
roundRatio() {  # NAME NAME
  if [ ! -s "$SCRATCH/$1" ] || [ ! -s "$SCRATCH/$2" ]; then echo nan; return; fi
  paste -d ' ' <(awk '{print $1}' "$SCRATCH/$1") <(awk '{print $1}' "$SCRATCH/$2") |
    awk '$2 > 0 {printf "%.6f\n", $1 / $2}' | sort -g |
    awk '{v[NR]=$1} END {if (NR == 0) print "nan"; else printf "%.2f", v[int((NR+1)/2)]}'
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

for name in varnoL varnoR varnoS varnoC varnoC0 varnoH cfgL cfgS cfgH blockL block64L mapL blockR recordL catL; do
  if failed "$name"; then echo "warning: $name ended with a non-zero status in some runs" >&2; fi
done

rssS=$(mib varnoS) rssL=$(mib varnoL)

echo
echo "VARNO benchmark: median of $RUNS runs ($PTY_RUNS for the terminal), page cache warm"
echo "machine: $(nproc) x $(awk -F': ' '/model name/ {print $2; exit}' /proc/cpuinfo), $(uname -sr)"
echo "ratios: the median over the rounds of the two programs' ratio in each round"
echo
printf '%-48s %12s  %-10s %s\n' figure measured target verdict
plain "board L: varno (ms)" "$(ms varnoL)" "cpu $(cpu varnoL) ms"
plain "board L: block-reading baseline, 1 MiB (ms)" "$(ms blockL)" "cpu $(cpu blockL) ms"
plain "board L: block-reading floor, 64 KiB (ms)" "$(ms block64L)" "cpu $(cpu block64L) ms"
plain "board L: mmap scan floor (ms)" "$(ms mapL)" "cpu $(cpu mapL) ms"
plain "board L: cat to /dev/null (ms)" "$(ms catL)" "cpu $(cpu catL) ms"
plain "board L: one-record-per-read scan (ms)" "$(ms recordL)" "cpu $(cpu recordL) ms"
row "board L: varno / baseline" "$(roundRatio varnoL blockL)" "v <= 1.05" "<= 1.05"
plain "board L: varno / 64 KiB floor" "$(roundRatio varnoL block64L)" "(information)"
plain "board L: varno / mmap floor" "$(roundRatio varnoL mapL)" "(information)"
row "board L: varno / cat" "$(roundRatio varnoL catL)" "v < 1" "< 1"
plain "board L: one-record-per-read scan / varno" "$(roundRatio recordL varnoL)" "(information)"
plain "board R: varno (ms)" "$(ms varnoR)" "cpu $(cpu varnoR) ms"
plain "board R: block-reading baseline, 1 MiB (ms)" "$(ms blockR)" "cpu $(cpu blockR) ms"
row "board R: varno / baseline" "$(roundRatio varnoR blockR)" "v <= 1.25" "<= 1.25"
plain "board R: varno / board L: varno" "$(roundRatio varnoR varnoL)" "(information)"
plain "board C0: lower-case listings (ms)" "$(ms varnoC0)" "cpu $(cpu varnoC0) ms"
plain "board C: the same among 100,000 other files (ms)" "$(ms varnoC)" "cpu $(cpu varnoC) ms"
row "board C / board C0" "$(roundRatio varnoC varnoC0)" "v <= 2" "<= 2"
row "board C0 / board L (exact-case names)" "$(roundRatio varnoC0 varnoL)" "v <= 1.1" "<= 1.1"
row "peak RSS, board S (MiB)" "$rssS" "v <= 8" "<= 8"
row "peak RSS, board L (MiB)" "$rssL" "v <= 8" "<= 8"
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
