#!/usr/bin/env bash
# A long fuzzing campaign outside CI. Builds nothing: runs a fuzz target that test.sh's asan
# phase built (build-asan) for a number of inputs, on a copy of its committed corpus, and
# prints the runs, the executions per second, the coverage and the findings. A finding is
# left in the printed folder; a fixed one belongs in tests/fuzz/corpus/<corpus>/.
# Usage: scripts/fuzz-campaign.sh TARGET RUNS    TARGET: state or update_response
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

usage() { echo "usage: $0 state|update_response RUNS" >&2; exit 2; }
[[ $# -eq 2 ]] || usage
case $1 in
    # A state is at most 64 KiB of text behind its 8-byte header and before its zero byte.
    state) target=state corpus=state max_len=65545 ;;
    update_response) target=update_response corpus=update max_len=1100000 ;;
    *) usage ;;
esac
[[ $2 =~ ^[1-9][0-9]{0,9}$ ]] || usage
runs=$2

fuzzer=${VUSKCOMP_ASAN_BUILD_DIR:-$root/build-asan}/tests/fuzz/vuskcomp_fuzz_$target
[[ -x $fuzzer ]] || { echo "no fuzzer at $fuzzer: build it with VUSKCOMP_TEST_PHASES=asan ./test.sh" >&2; exit 1; }

work=$(mktemp -d)
mkdir "$work/corpus" "$work/findings"
cp "$root/tests/fuzz/corpus/$corpus"/* "$work/corpus/"
log=$work/fuzz.log

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1:suppressions=$root/tests/ubsan.supp}

echo "Fuzzing $target for $runs inputs; corpus and findings in $work"
status=0
(cd "$work" && "$fuzzer" -runs="$runs" -timeout=10 -rss_limit_mb=4096 -max_len="$max_len" -print_final_stats=1 \
    -artifact_prefix="$work/findings/" "$work/corpus") > "$log" 2>&1 || status=$?

done_line=$(grep -E "^#[0-9]+[[:space:]]+DONE" "$log" | tail -n 1 || true)
[[ -n $done_line ]] || done_line=$(grep -E "^#[0-9]+" "$log" | tail -n 1 || true)
stat() { grep -E "^stat::$1:" "$log" | awk '{print $2}' | tail -n 1; }

echo "runs:        $(stat number_of_executed_units)"
echo "exec/s:      $(stat average_exec_per_sec)"
echo "coverage:    $(grep -oE 'cov: [0-9]+ ft: [0-9]+' <<< "$done_line" || echo unknown) (edges and features)"
echo "corpus:      $(grep -oE 'corp: [0-9]+/[0-9]+[a-zA-Z]*' <<< "$done_line" || echo unknown)"
echo "peak memory: $(stat peak_rss_mb) MB"

findings=$(find "$work/findings" -type f | sort)
if [[ $status -ne 0 || -n $findings ]]; then
    echo "findings:    the fuzzer stopped with status $status"
    [[ -z $findings ]] || printf '  %s\n' $findings
    grep -E "ERROR|SUMMARY|==[0-9]+==" "$log" | head -n 20 || true
    echo "log: $log"
    exit 1
fi
echo "findings:    none"
rm -rf "$work"
