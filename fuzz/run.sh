#!/bin/bash
# Runs every fuzz target of a fuzz build for a set time, all at once, each
# against a scratch copy of its seed corpus so the seeds in the tree stay as
# they are. Fails when any target reports a finding (crash, leak, undefined
# behaviour, timeout). Usage: fuzz/run.sh BUILD_DIR SECONDS
set -uo pipefail
build=${1:?build directory}
seconds=${2:?seconds per target}
source_dir=$(cd "$(dirname "$0")" && pwd)
# Absolute: a target may change its own current directory.
work="$(cd "$build" && pwd)/fuzz-runs"
rm -rf "$work"
mkdir -p "$work/findings"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0

targets=()
for program in "$build"/fuzz/*_fuzz; do
  [ -x "$program" ] || continue
  name=$(basename "$program" _fuzz)
  targets+=("$name")
  mkdir -p "$work/corpus/$name"
  seeds="$source_dir/corpus/$name"
  [ -d "$seeds" ] || seeds="$work/corpus/$name"
  "$program" -max_total_time="$seconds" -timeout=10 -max_len=4096 -print_final_stats=1 \
    -artifact_prefix="$work/findings/$name-" "$work/corpus/$name" "$seeds" \
    >"$work/$name.log" 2>&1 &
  pids+=($!)
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no targets in $build/fuzz" >&2
  exit 1
fi

failed=0
printf '%-16s %14s %8s %8s %s\n' target executions exec/s corpus result
for i in "${!targets[@]}"; do
  name=${targets[$i]}
  if wait "${pids[$i]}"; then result=ok; else result="FINDING (see $work/$name.log)"; failed=1; fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$name.log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/$name.log" | tail -1)
  units=$(ls "$work/corpus/$name" | wc -l)
  printf '%-16s %14s %8s %8s %s\n' "$name" "${runs:-?}" "${rate:-?}" "$units" "$result"
done
exit $failed
