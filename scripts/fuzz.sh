#!/usr/bin/env bash
# Runs the fuzz targets of fuzz/, one after another, and prints for each the
# executions, the coverage reached and what it found.
#
#   scripts/fuzz.sh [-t SECONDS] [-r RUNS] [-T SECONDS] [TARGET...]
#
#   -t SECONDS   run each target this long (default 30, unless -r is given)
#   -r RUNS      run each target this many times (with -t: whichever ends first)
#   -T SECONDS   an input still running after this long is a hang (default 10;
#                the clock is the wall's, so give a long run at low priority
#                on a busy machine more)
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
while getopts "t:r:T:" opt; do
  case "$opt" in
    t) seconds=$OPTARG ;;
    r) runs=$OPTARG ;;
    T) hang=$OPTARG ;;
    *) sed -n '2,21p' "$0" >&2; exit 2 ;;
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

found=0
summary=()
for t in "${targets[@]}"; do
  t=${t#fuzz_}
  corpus=$out/fuzz-corpus/$t
  findings=$out/fuzz-findings/$t
  log=$out/fuzz-logs/$t.log
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  limit=()
  [ -n "$seconds" ] && limit+=(-max_total_time="$seconds")
  [ -n "$runs" ] && limit+=(-runs="$runs")
  options=(-timeout="$hang" -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/")
  [ -f "fuzz/dict/$t.dict" ] && options+=(-dict="fuzz/dict/$t.dict")
  # Layout lines may be 4000 characters long: room for lines past that.
  [ "$t" = layout ] && options+=(-max_len=16384)
  before=$(find "$findings" -type f | sort)
  echo "== fuzz_$t:${runs:+ $runs runs}${seconds:+ $seconds s}"
  status=0
  start=$SECONDS
  "$out/fuzz/fuzz_$t" "${limit[@]}" "${options[@]}" "$corpus" "fuzz/corpus/$t" >"$log" 2>&1 || status=$?
  fresh=$(comm -13 <(echo "$before") <(find "$findings" -type f | sort) | sed '/^$/d')
  new=$(echo -n "$fresh" | grep -c . || true)
  if [ "$status" -ne 0 ] && [ "$new" -eq 0 ]; then
    new=1   # stopped without writing an input (a fault of the run itself)
  fi
  execs=$(stat number_of_executed_units "$log")
  rate=$(stat average_exec_per_sec "$log")
  cov=$(grep -Eo 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+' "$log" | tail -n 1 || true)
  line=$(printf '%-18s %6ss %12s execs %8s/s   %-32s findings: %d' "fuzz_$t" "$((SECONDS - start))" \
         "${execs:-?}" "${rate:-?}" "${cov:-cov: ?}" "$new")
  echo "$line"
  summary+=("$line")
  if [ "$new" -ne 0 ]; then
    found=1
    echo "-- fuzz_$t found something (exit status $status); the end of its log ($log):"
    grep -v '^#[0-9]' "$log" | tail -n 60
    [ -z "$fresh" ] || echo "$fresh" | sed 's/^/   input: /'
  fi
done

echo
echo "== fuzzing summary"
printf '%s\n' "${summary[@]}"
if [ "$found" -ne 0 ]; then
  echo "FUZZING FOUND FAULTS: see above and $out/fuzz-findings/" >&2
  exit 1
fi
