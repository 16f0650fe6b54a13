# The table of bench/run.sh, sourced by it once every measurement is in
# $SCRATCH: medians, ratios and each figure beside its target.

ms() { awk -v s="$(median "$1" 1)" 'BEGIN {if (s == "nan") print "nan"; else printf "%.1f", s * 1000}'; }
mib() { awk -v k="$(median "$1" 2)" 'BEGIN {if (k == "nan") print "nan"; else printf "%.2f", k / 1024}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (a == "nan" || b == "nan" || b == 0) print "nan"; else printf "%.2f", a / b}'; }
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

for name in varnoL varnoR varnoS varnoC cfgL cfgS cfgC blockL blockR recordL catL; do
  if failed "$name"; then echo "warning: $name ended with a non-zero status in some runs" >&2; fi
done

varnoL=$(ms varnoL) blockL=$(ms blockL) catL=$(ms catL) recordL=$(ms recordL)
varnoR=$(ms varnoR) blockR=$(ms blockR)
rssS=$(mib varnoS) rssL=$(mib varnoL)

echo
echo "VARNO benchmark: median of $RUNS runs ($PTY_RUNS for the terminal), page cache warm"
echo "machine: $(nproc) x $(awk -F': ' '/model name/ {print $2; exit}' /proc/cpuinfo), $(uname -sr)"
echo
printf '%-48s %12s  %-10s %s\n' figure measured target verdict
plain "board L: varno (ms)" "$varnoL" "cpu $(cpu varnoL) ms"
plain "board L: block-reading baseline (ms)" "$blockL" "cpu $(cpu blockL) ms"
plain "board L: cat to /dev/null (ms)" "$catL" "cpu $(cpu catL) ms"
plain "board L: one-record-per-read scan (ms)" "$recordL" "cpu $(cpu recordL) ms"
row "board L: varno / baseline" "$(ratio "$varnoL" "$blockL")" "v <= 1.2" "<= 1.2"
row "board L: varno / cat" "$(ratio "$varnoL" "$catL")" "v < 1" "< 1"
row "board L: one-record-per-read scan / varno" "$(ratio "$recordL" "$varnoL")" "v >= 20" ">= 20"
plain "board L rising: varno (ms)" "$varnoR" "cpu $(cpu varnoR) ms"
plain "board L rising: block-reading baseline (ms)" "$blockR" "cpu $(cpu blockR) ms"
row "board L rising: varno / baseline" "$(ratio "$varnoR" "$blockR")" "v <= 2.0" "<= 2.0"
row "peak RSS, board S (MiB)" "$rssS" "v <= 8" "<= 8"
row "peak RSS, board L (MiB)" "$rssL" "v <= 8" "<= 8"
row "peak RSS, board L / board S" "$(ratio "$rssL" "$rssS")" "v <= 1.05" "<= 1.05"
row "varnocfg: start to selection screen (ms)" "$(ms cfgL)" "v < 50" "< 50"
# The same board with a VARNO.CFG of 64 MiB: memory as in an ordinary run.
difference_mib() { awk -v a="$(mib "$1")" -v b="$(mib "$2")" 'BEGIN {if (a == "nan" || b == "nan") print "nan"; else printf "%.2f", a - b}'; }
row "peak RSS, varno, 64 MiB VARNO.CFG - ordinary (MiB)" "$(difference_mib varnoC varnoS)" "v <= 1" "<= 1" \
  "($(ms varnoC) ms)"
row "peak RSS, varnocfg D, 64 MiB VARNO.CFG - ordinary" "$(difference_mib cfgC cfgS)" "v <= 1" "<= 1" \
  "($(ms cfgC) ms)"
row "pty bytes: whole varno run, board L" "$(bytes ptyVarno)" "v <= 16384" "<= 16384"
row "pty bytes: one Down within the page" "$(difference ptyDown ptyBase)" "v <= 400" "<= 400" \
  "(alone: $(bytes ptyDownAlone))"
row "pty bytes: one Page Down" "$(difference ptyPgdn ptyBase)" "v <= 4096" "<= 4096" \
  "(alone: $(bytes ptyPgdnAlone))"
row "pty bytes: one Insert (after Delete)" "$(difference ptyIns ptyDel)" "v <= 4096" "<= 4096" \
  "(alone: $(bytes ptyInsAlone))"
