#!/bin/bash
# The benchmark driver behind `make bench`:
#
#   bench/run.sh PROGRAMS TOOLS DATA
#
# PROGRAMS holds the release varno, varnocfg and mkbbs; TOOLS the bench_*
# measuring tools; DATA the boards, made once and kept there. Prints one
# table; each figure is the median of RUNS runs (default 7), the programs
# measured in turn within each round so that they share the machine's state,
# and every ratio is one of two programs measured in the same rounds. The
# cold figures (COLD_RUNS rounds, default 5) drop the page cache before
# every run, which only root may do; elsewhere they are skipped, and say so.
set -euo pipefail

PROGRAMS=$(cd "$1" && pwd)
TOOLS=$(cd "$2" && pwd)
mkdir -p "$3"
DATA=$(cd "$3" && pwd)
RUNS=${RUNS:-7}
COLD_RUNS=${COLD_RUNS:-5}
PTY_RUNS=${PTY_RUNS:-5}
SCRATCH=$(mktemp -d)
trap 'rm -rf "$SCRATCH"' EXIT

# --- the boards --------------------------------------------------------------
# A board is made again only when its parameters or mkbbs's source changed.
MKBBS_SOURCE=$(dirname "$0")/../tools/mkbbs.cc
makeBoard() {  # NAME AREAS FILES [MKBBS-OPTIONS...]
  local name=$1 areas=$2 files=$3 dir=$DATA/$1 stamp
  shift 3
  stamp="${areas}x$files $* $(cksum < "$MKBBS_SOURCE")"
  if [ -f "$dir/.made" ] && [ "$(cat "$dir/.made")" = "$stamp" ]; then return; fi
  echo "making board $name: $areas areas x $files files $*" >&2
  rm -rf "$dir"
  # The figures are for N = 99.
  "$PROGRAMS/mkbbs" --areas "$areas" --files "$files" --seed 4 --top 99 "$@" "$dir" >/dev/null
  echo "$stamp" > "$dir/.made"
}
makeBoard S 10 2000
makeBoard L 1024 2000
makeBoard R 1024 2000 --rising
# Board L again with its listing files named in lower case (games.dir for
# GAMES), and once more in a data directory crowded with 100,000 other files:
# every listing is found by the lookup without regard to case. Their files
# are hard links to board L's, so that the three boards differ in the names
# alone and not in where their bytes lie in the page cache (two copies of
# the same bytes differed by up to 10% in the time to read them).
linkBoard() {  # NAME OTHER-FILES
  local dir=$DATA/$1 stamp listing name
  stamp="links to L $(cat "$DATA/L/.made"), $2 other files"
  if [ -f "$dir/.made" ] && [ "$(cat "$dir/.made")" = "$stamp" ]; then return; fi
  echo "making board $1: board L's files, listings in lower case, $2 other files" >&2
  rm -rf "$dir"
  "$PROGRAMS/mkbbs" --areas 0 --files 0 --other-files "$2" "$dir" >/dev/null
  rm -f "$dir/FBASES.DAT" "$dir/VARNO.CFG"
  ln "$DATA/L/FBASES.DAT" "$DATA/L/VARNO.CFG" "$dir/"
  for listing in "$DATA"/L/*.DIR; do
    name=$(basename "$listing")
    ln "$listing" "$dir/${name,,}"
  done
  echo "$stamp" > "$dir/.made"
}
linkBoard C0 0
linkBoard C 100000
# Board S again, its VARNO.CFG grown to 64 MiB by names that select nothing:
# the memory and time a huge configuration file costs.
makeHugeConfig() {  # NAME FROM
  local dir=$DATA/$1 stamp
  stamp="$(cat "$DATA/$2/.made") 64MiB"
  if [ -f "$dir/.made" ] && [ "$(cat "$dir/.made")" = "$stamp" ]; then return; fi
  rm -rf "$dir"
  cp -r "$DATA/$2" "$dir"
  awk 'BEGIN {for (i = 0; i < 4800000; i++) printf "\r\nN%011d", i}' >> "$dir/VARNO.CFG"
  truncate -s 64M "$dir/VARNO.CFG"
  echo "$stamp" > "$dir/.made"
}
makeHugeConfig H S

dirFiles() { find "$DATA/$1" -maxdepth 1 -iname '*.dir' | sort; }
mapfile -t L_FILES < <(dirFiles L)
mapfile -t R_FILES < <(dirFiles R)
mapfile -t C0_FILES < <(dirFiles C0)
warmCache() {  # the page cache warm, the crowded directory's entries included
  cat "${L_FILES[@]}" "${R_FILES[@]}" > /dev/null
  for board in C0 C; do dirFiles "$board" | xargs cat > /dev/null; done
}

# --- timings -----------------------------------------------------------------
# One run of a named measurement: appends the line of bench_time to its file.
timeOne() {  # NAME bench_time-arguments...
  local name=$1
  shift
  "$TOOLS/bench_time" "$@" >> "$SCRATCH/$name"
}
# Two measurements compared with each other: in one round, the one that
# goes first changes from round to round, so that neither always finds the
# machine as the other left it.
pairOne() {  # ROUND NAME ARGUMENTS... :: NAME ARGUMENTS...
  local round=$1 first=() second=()
  shift
  while [ "$1" != "::" ]; do first+=("$1"); shift; done
  shift
  second=("$@")
  if ((round % 2 == 0)); then timeOne "${first[@]}"; timeOne "${second[@]}"
  else timeOne "${second[@]}"; timeOne "${first[@]}"; fi
}

# Cold: the page cache dropped before every run, as on the night's first
# run, where the listings have not been read since the night before.
COLD_SKIPPED=""
if [ "$(id -u)" != 0 ]; then
  COLD_SKIPPED="only root may drop the page cache"
elif ! { sync && echo 3 > /proc/sys/vm/drop_caches; } 2>/dev/null; then
  COLD_SKIPPED="/proc/sys/vm/drop_caches cannot be written here"
elif [ "$COLD_RUNS" -lt 1 ]; then
  COLD_SKIPPED="COLD_RUNS is 0"
fi
coldOne() {  # NAME bench_time-arguments...
  sync
  echo 3 > /proc/sys/vm/drop_caches
  timeOne "$@"
}
if [ -z "$COLD_SKIPPED" ]; then
  for ((i = 0; i < COLD_RUNS; i++)); do
    # The three in turn, the one that goes first changing each round.
    cold=(coldVarnoL coldParallelL coldBlock64L)
    for ((k = 0; k < 3; k++)); do
      case ${cold[(i + k) % 3]} in
        coldVarnoL) coldOne coldVarnoL --cwd "$DATA/L" -- "$PROGRAMS/varno" ;;
        coldParallelL) coldOne coldParallelL -- "$TOOLS/bench_block_read" --block 64 --readers 8 "${L_FILES[@]}" ;;
        coldBlock64L) coldOne coldBlock64L -- "$TOOLS/bench_block_read" --block 64 "${L_FILES[@]}" ;;
      esac
    done
  done
fi

warmCache
printf D > "$SCRATCH/keys-D"
for ((i = 0; i < RUNS; i++)); do
  # Each board beside the 64 KiB floor of its own files (board C0's are
  # board L's under other names), the two alternating as to which runs
  # first; boards compared with each other run close together.
  pairOne "$i" varnoL --cwd "$DATA/L" -- "$PROGRAMS/varno" :: block64L -- "$TOOLS/bench_block_read" --block 64 "${L_FILES[@]}"
  pairOne "$i" varnoC0 --cwd "$DATA/C0" -- "$PROGRAMS/varno" :: block64C0 -- "$TOOLS/bench_block_read" --block 64 "${C0_FILES[@]}"
  timeOne varnoC --cwd "$DATA/C" -- "$PROGRAMS/varno"
  # varno with every listing read in its turn on one thread, for what
  # reading ahead on a second thread gives (information).
  timeOne inTurnL --cwd "$DATA/L" -- "$TOOLS/bench_varno_in_turn"
  timeOne inTurnR --cwd "$DATA/R" -- "$TOOLS/bench_varno_in_turn"
  pairOne "$i" varnoR --cwd "$DATA/R" -- "$PROGRAMS/varno" :: block64R -- "$TOOLS/bench_block_read" --block 64 "${R_FILES[@]}"
  timeOne blockR -- "$TOOLS/bench_block_read" "${R_FILES[@]}"
  timeOne blockL -- "$TOOLS/bench_block_read" "${L_FILES[@]}"
  timeOne mapL -- "$TOOLS/bench_map_read" "${L_FILES[@]}"
  timeOne catL -- cat "${L_FILES[@]}"
  timeOne recordL -- "$TOOLS/bench_record_read" "${L_FILES[@]}"
  timeOne varnoS --cwd "$DATA/S" -- "$PROGRAMS/varno"
  # Board H's names select nothing by design: its warnings are not news.
  timeOne varnoH --cwd "$DATA/H" -- "$PROGRAMS/varno" 2>/dev/null
  if [ -x "$PROGRAMS/varnocfg" ]; then
    timeOne cfgL --cwd "$DATA/L" --stdin "$SCRATCH/keys-D" -- "$PROGRAMS/varnocfg"
    timeOne cfgS --cwd "$DATA/S" --stdin "$SCRATCH/keys-D" -- "$PROGRAMS/varnocfg"
    timeOne cfgH --cwd "$DATA/H" --stdin "$SCRATCH/keys-D" -- "$PROGRAMS/varnocfg" 2>/dev/null
  fi
done

# --- system calls --------------------------------------------------------------
# strace -c counts every call of a run on board L and on board S; their
# difference over the 1014 listings more is what one listing costs, the
# calls of the start, the configuration and the bulletin cancelled out.
STRACE_SKIPPED=""
if ! command -v strace > /dev/null; then
  STRACE_SKIPPED="strace is not installed (tools/install-deps.sh bench)"
else
  for board in L S; do
    # A warm cache, as for the other warm figures: a run before, untraced.
    (cd "$DATA/$board" && "$PROGRAMS/varno" < /dev/null > /dev/null 2>&1) || true
    (cd "$DATA/$board" && strace -c -f -o "$SCRATCH/strace$board" "$PROGRAMS/varno" < /dev/null > /dev/null 2>&1) ||
      STRACE_SKIPPED="strace could not trace varno here"
  done
fi

# The median of column COLUMN of a measurement's file.
median() {  # NAME COLUMN
  [ -s "$SCRATCH/$1" ] || { echo nan; return; }
  awk -v c="$2" '{print $c}' "$SCRATCH/$1" | sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'
}
failed() { [ -s "$SCRATCH/$1" ] && awk '$3 != 0 {bad=1} END {exit !bad}' "$SCRATCH/$1"; }

# --- terminal bytes ----------------------------------------------------------
ptyOne() {  # NAME WORD KEYS PROGRAM: appends the total, or the bytes after WORD
  local name=$1 word=$2 keys=$3
  shift 3
  local out
  # A program that does not end is killed; its run gives no figure. The
  # figures are those of a UTF-8 terminal, whatever locale ran the bench.
  out=$(LC_ALL=C.UTF-8 "$TOOLS/bench_pty" --cwd "$DATA/L" --keys "$keys" -- "$@") || return 0
  awk -v w="$word" '$1 == w {print $2 " 0 0"; exit}' <<< "$out" >> "$SCRATCH/$name"
}
for ((i = 0; i < PTY_RUNS; i++)); do
  ptyOne ptyVarno total "" "$PROGRAMS/varno"
  if [ -x "$PROGRAMS/varnocfg" ]; then
    ptyOne ptyBase total "wait D wait esc wait Q" "$PROGRAMS/varnocfg"
    ptyOne ptyDown total "wait D wait down wait esc wait Q" "$PROGRAMS/varnocfg"
    ptyOne ptyDownAlone down "wait D wait down wait esc wait Q" "$PROGRAMS/varnocfg"
    ptyOne ptyPgdn total "wait D wait pgdn wait esc wait Q" "$PROGRAMS/varnocfg"
    ptyOne ptyPgdnAlone pgdn "wait D wait pgdn wait esc wait Q" "$PROGRAMS/varnocfg"
    # Insert after Delete, so that every row of the page changes.
    ptyOne ptyDel total "wait D wait del wait esc wait Q" "$PROGRAMS/varnocfg"
    ptyOne ptyIns total "wait D wait del wait ins wait esc wait Q" "$PROGRAMS/varnocfg"
    ptyOne ptyInsAlone ins "wait D wait del wait ins wait esc wait Q" "$PROGRAMS/varnocfg"
  fi
done

source "$(dirname "$0")/table.sh"
