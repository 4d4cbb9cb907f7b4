#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the fuzz targets of fuzz/, one after another, and prints for each the
# executions, the coverage reached and what it found.
#
#   scripts/fuzz.sh [-t SECONDS] [-r RUNS] [-T SECONDS] [-j JOBS] [TARGET...]
#
#   -t SECONDS   run each target this long (default 30, unless -r is given)
#   -r RUNS      run each target this many times (with -t: whichever ends first)
#   -T SECONDS   an input still running after this long is a hang (default 10;
#                the clock is the wall's, so give a long run at low priority
#                on a busy machine more)
#   -j JOBS      run this many targets at a time (default: one for each
#                processor); each still gets its whole time
#   TARGET       settings, query, textmatch, datecodec, formula, definition,
#                layout, storedobject (default: all of them)
#
# Builds build-fuzz/ first (scripts/build.sh fuzz). Each target starts from
# its seeds (fuzz/corpus/<target>/) and what earlier runs on this machine
# kept (build-fuzz/fuzz-corpus/<target>/). An input that crashes, hangs
# (-T), leaks, runs out of memory or draws any sanitizer report is a
# finding: it is written to build-fuzz/fuzz-findings/<target>/, the report is
# shown, and the script exits with 1. Replay one with
#   build-fuzz/fuzz/fuzz_<target> FILE
set -euo pipefail
cd "$(dirname "$0")/.."

all=(settings query textmatch datecodec formula definition layout storedobject)
seconds=
runs=
hang=10
jobs=$(nproc)
while getopts "t:r:T:j:" opt; do
  case "$opt" in
    t) seconds=$OPTARG ;;
    r) runs=$OPTARG ;;
    T) hang=$OPTARG ;;
    j) jobs=$OPTARG ;;
    *) sed -n '2,23p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ -n "$seconds" ] || [ -n "$runs" ] || seconds=30
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")
for t in "${targets[@]}"; do
  [ -d "fuzz/corpus/${t#fuzz_}" ] || { echo "unknown fuzz target: $t" >&2; exit 2; }
done

scripts/build.sh fuzz

out=build-fuzz
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
stat() { sed -n "s/^stat::$1: *//p" "$2" | tail -n 1; }

# Runs one target; its report goes to $out/fuzz-logs/<target>.report, its
# one-line summary to <target>.summary, and <target>.found marks a finding.
fuzz_one() {
  local t=$1
  local corpus=$out/fuzz-corpus/$t
  local findings=$out/fuzz-findings/$t
  local log=$out/fuzz-logs/$t.log
  local report=$out/fuzz-logs/$t.report
  rm -f "$out/fuzz-logs/$t.found" "$out/fuzz-logs/$t.summary" "$report"
  local limit=()
  [ -n "$seconds" ] && limit+=(-max_total_time="$seconds")
  [ -n "$runs" ] && limit+=(-runs="$runs")
  local options=(-timeout="$hang" -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/")
  [ -f "fuzz/dict/$t.dict" ] && options+=(-dict="fuzz/dict/$t.dict")
  # Layout lines may be 4000 characters long: room for lines past that.
  [ "$t" = layout ] && options+=(-max_len=16384)
  local before
  before=$(find "$findings" -type f | sort)
  local status=0
  local start=$SECONDS
  "$out/fuzz/fuzz_$t" "${limit[@]}" "${options[@]}" "$corpus" "fuzz/corpus/$t" >"$log" 2>&1 || status=$?
  local fresh new
  fresh=$(comm -13 <(echo "$before") <(find "$findings" -type f | sort) | sed '/^$/d')
  new=$(echo -n "$fresh" | grep -c . || true)
  if [ "$status" -ne 0 ] && [ "$new" -eq 0 ]; then
    new=1   # stopped without writing an input (a fault of the run itself)
  fi
  local execs rate cov line
  execs=$(stat number_of_executed_units "$log")
  rate=$(stat average_exec_per_sec "$log")
  cov=$(grep -Eo 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+' "$log" | tail -n 1 || true)
  line=$(printf '%-18s %6ss %12s execs %8s/s   %-32s findings: %d' "fuzz_$t" "$((SECONDS - start))" \
         "${execs:-?}" "${rate:-?}" "${cov:-cov: ?}" "$new")
  echo "$line" > "$out/fuzz-logs/$t.summary"
  {
    echo "$line"
    if [ "$new" -ne 0 ]; then
      echo "-- fuzz_$t found something (exit status $status); the end of its log ($log):"
      { grep -v '^#[0-9]' "$log" || true; } | tail -n 60
      [ -z "$fresh" ] || echo "$fresh" | sed 's/^/   input: /'
    fi
  } > "$report"
  [ "$new" -eq 0 ] || touch "$out/fuzz-logs/$t.found"
}

# Up to $jobs targets at a time; each one's report is shown as it ends.
declare -A running=()
show_ended() {
  local pid
  for pid in "${!running[@]}"; do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid" || true
      cat "$out/fuzz-logs/${running[$pid]}.report" 2>/dev/null || true
      unset "running[$pid]"
    fi
  done
}
for t in "${targets[@]}"; do
  t=${t#fuzz_}
  mkdir -p "$out/fuzz-corpus/$t" "$out/fuzz-findings/$t" "$out/fuzz-logs"
  while [ ${#running[@]} -ge "$jobs" ]; do
    wait -n || true
    show_ended
  done
  echo "== fuzz_$t:${runs:+ $runs runs}${seconds:+ $seconds s}"
  fuzz_one "$t" &
  running[$!]=$t
done
while [ ${#running[@]} -gt 0 ]; do
  wait -n || true
  show_ended
done

found=0
summary=()
for t in "${targets[@]}"; do
  t=${t#fuzz_}
  if [ -f "$out/fuzz-logs/$t.summary" ]; then
    summary+=("$(cat "$out/fuzz-logs/$t.summary")")
    [ ! -f "$out/fuzz-logs/$t.found" ] || found=1
  else
    summary+=("$(printf '%-18s did not finish' "fuzz_$t")")
    found=1
  fi
done

echo
echo "== fuzzing summary"
printf '%s\n' "${summary[@]}"
if [ "$found" -ne 0 ]; then
  echo "FUZZING FOUND FAULTS: see above and $out/fuzz-findings/" >&2
  exit 1
fi
