#!/usr/bin/env bash
# Builds whatever is missing and runs every test through ctest, exiting non-zero on any
# failure. First every C++ file must follow .clang-format (scripts/check-format.sh); then
# three phases, each in its own build folder:
#   release   the Release build: unit tests, editor tests, the host harness on the built
#             VST3 and LV2, and the outside LV2 tools (under a virtual X display)
#   asan      clang with AddressSanitizer + UndefinedBehaviorSanitizer: the unit and editor
#             tests, the fuzz corpora, then a bounded libFuzzer run of each fuzz target
#   tsan      clang with ThreadSanitizer: the tests that run threads against each other
# VUSKCOMP_TEST_PHASES picks a subset (default: all three); VUSKCOMP_FUZZ_SECONDS sets the
# length of each fuzzing run (default 60).
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD
phases=${VUSKCOMP_TEST_PHASES:-release asan tsan}
fuzz_seconds=${VUSKCOMP_FUZZ_SECONDS:-60}

"$root/scripts/install-packages.sh"
# Style first: an unformatted file fails the run before anything is built.
"$root/scripts/check-format.sh"
# Paths relative to the checkout, and no working folder in the hash (the sanitizer builds
# carry debug info), so that another clone of the same sources reuses the compiler cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
export CCACHE_NOHASHDIR=1

in_display() { xvfb-run -a -s "-screen 0 1280x1024x24" "$@"; }

configure() { # folder, extra cmake arguments...
    local dir=$1
    shift
    cmake -S "$root" -B "$dir" -G Ninja "$@" > "$dir/configure.log" 2>&1 || { cat "$dir/configure.log"; return 1; }
}

phase_release() {
    local dir=${VUSKCOMP_BUILD_DIR:-$root/build}
    mkdir -p "$dir"
    configure "$dir" -DCMAKE_BUILD_TYPE=Release
    cmake --build "$dir"
    (cd "$dir" && in_display ctest --no-tests=error --output-on-failure -j2 --timeout 600)
}

sanitizer_build() { # folder, sanitizers, extra cmake arguments...
    local dir=$1 sanitize=$2
    shift 2
    mkdir -p "$dir"
    CC=clang CXX=clang++ configure "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" \
        -DVUSKCOMP_SANITIZE="$sanitize" -DVUSKCOMP_BUILD_HARNESS=OFF -DVUSKCOMP_BUILD_BENCHMARKS=OFF "$@"
}

phase_asan() {
    local dir=$root/build-asan
    sanitizer_build "$dir" address,undefined -DVUSKCOMP_BUILD_FUZZERS=ON
    # The tests and fuzzers only: the plug-in wrappers add nothing the tests would run.
    cmake --build "$dir" --target vuskcomp_dsp_tests vuskcomp_processor_tests vuskcomp_gui_tests \
        vuskcomp_editor_tests vuskcomp_update_tests vuskcomp_render_tests vuskcomp_lv2_tests \
        vuskcomp_standalone_unit_tests vuskcomp_standalone_settings_tests \
        vuskcomp_fuzz_state vuskcomp_fuzz_update_response vuskcomp_fuzz_audio_file
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$root/tests/ubsan.supp
    (cd "$dir" && in_display ctest --no-tests=error --output-on-failure -j2 --timeout 900)

    # target:corpus:longest input. A state is at most 64 KiB of text behind its 8-byte header
    # and before its zero byte; audio files are kept small: a header and a few blocks reach
    # every parser. Longer inputs only slow the run down.
    for spec in state:state:65545 update_response:update:1100000 audio_file:audio:4096; do
        local target corpus max_len work log
        IFS=: read -r target corpus max_len <<<"$spec"
        work=$(mktemp -d)
        log="$dir/fuzz-$target.log"
        cp "$root/tests/fuzz/corpus/$corpus"/* "$work/"
        echo "Fuzzing $target for ${fuzz_seconds}s"
        if ! (cd "$work" && "$dir/tests/fuzz/vuskcomp_fuzz_$target" -max_total_time="$fuzz_seconds" \
                -timeout=10 -rss_limit_mb=4096 -max_len="$max_len" -print_final_stats=1 "$work") > "$log" 2>&1; then
            cat "$log"
            echo "fuzzing $target found a fault; the input is in $work"
            return 1
        fi
        grep -E "^(#[0-9]+.*DONE|stat::number_of_executed_units)" "$log" || tail -n 3 "$log"
        rm -rf "$work"
    done
}

phase_tsan() {
    local dir=$root/build-tsan
    sanitizer_build "$dir" thread
    cmake --build "$dir" --target vuskcomp_processor_tests vuskcomp_editor_tests vuskcomp_update_tests
    export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/tests/tsan.supp"
    (cd "$dir" && in_display ctest --no-tests=error --output-on-failure -j2 --timeout 900 -L "vuskcomp_(processor|editor|update)_tests")
}

for phase in $phases; do
    echo "=== test phase: $phase"
    "phase_$phase"
done
echo "=== all test phases passed: $phases"
