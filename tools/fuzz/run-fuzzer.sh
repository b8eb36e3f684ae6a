#!/usr/bin/env bash
# Runs one libFuzzer harness from build-fuzz/ for a while and appends a line
# to build-fuzz/fuzz-runs.log: harness, seconds, executions, result.
#   tools/fuzz/run-fuzzer.sh HARNESS SECONDS [extra libFuzzer flags]
# New inputs go to build-fuzz/corpus/HARNESS (merge the interesting ones
# into fuzz/corpus/HARNESS with -merge=1); a crash input is written to
# build-fuzz/findings/ and should be copied into fuzz/corpus/HARNESS once
# fixed, so the replay test keeps it.
set -euo pipefail
cd "$(dirname "$0")/../.."
harness=$1 seconds=$2
shift 2
bin=build-fuzz/bin/${harness}_fuzzer
work=build-fuzz/corpus/$harness
mkdir -p "$work" build-fuzz/findings build-fuzz/logs
dict=()
[[ -f fuzz/dict/$harness.dict ]] && dict=(-dict="fuzz/dict/$harness.dict")
log=build-fuzz/logs/$harness-$(date +%Y%m%d-%H%M%S).log
status=0
# The same leak suppressions as the sanitizer build: without them a leak
# inside fontconfig, reported when the fuzzer exits, ends a clean run with
# status 1 and an empty "crash" input.
LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/cmake/presets/lsan-suppressions.txt:print_suppressions=0} \
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
  "$bin" "$work" "fuzz/corpus/$harness" "${dict[@]}" -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix=build-fuzz/findings/"$harness"- "$@" >"$log" 2>&1 || status=$?
runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | awk '{s+=$2} END {print s+0}' || true)
took=$(grep -o 'Done [0-9]* runs in [0-9]* second' "$log" | tail -1 | awk '{print $5}' || true)
echo "$(date -u +%FT%TZ) $harness seconds=${took:-$seconds} executions=$runs status=$status log=$log" | tee -a build-fuzz/fuzz-runs.log
exit $status
