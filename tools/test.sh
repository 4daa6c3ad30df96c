#!/usr/bin/env bash
# Sets the machine up, then builds and runs every test twice, in a Release build (which also builds
# the benchmarks, so that their build is checked; they are run by hand) and in a build with
# AddressSanitizer and UndefinedBehaviorSanitizer; then the threaded tests under ThreadSanitizer and
# the state restore under libFuzzer. Every configure states the options its build needs, since CMake's
# cache keeps whatever an earlier configure of the folder set, and every ctest fails when it finds
# no test, so that a build without tests can never pass as a green suite.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup-debian.sh

jobs=$(nproc)

run_suite() {
    local dir=$1; shift
    cmake -S . -B "$dir" -G Ninja "$@"
    cmake --build "$dir" --parallel "$jobs"
    # The UI tests need a display: a virtual one, for this run only.
    xvfb-run -a ctest --test-dir "$dir" --output-on-failure --parallel "$jobs" --timeout 600 --no-tests=error
}

run_suite build/release -DCMAKE_BUILD_TYPE=Release -DVORTANE_BUILD_BENCHMARKS=ON \
    -DVORTANE_BUILD_TESTS=ON -DVORTANE_SANITIZE=OFF -DVORTANE_TSAN=OFF -DVORTANE_FUZZ=OFF

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
run_suite build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORTANE_BUILD_BENCHMARKS=OFF \
    -DVORTANE_BUILD_TESTS=ON -DVORTANE_SANITIZE=ON -DVORTANE_TSAN=OFF -DVORTANE_FUZZ=OFF

# The threaded parts under ThreadSanitizer.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORTANE_BUILD_BENCHMARKS=OFF \
    -DVORTANE_BUILD_TESTS=ON -DVORTANE_SANITIZE=OFF -DVORTANE_TSAN=ON -DVORTANE_FUZZ=OFF
cmake --build build/tsan --parallel "$jobs" --target VortaneTests
ctest --test-dir build/tsan --output-on-failure --parallel "$jobs" --timeout 600 --no-tests=error \
    -R "CabIrSlot|UserIRBank|TunerThread|Plumbing|TunerControl|StandaloneRecorder|StandaloneHolder|ImportWorkers|ImportThread"
unset TSAN_OPTIONS

# The state restore under libFuzzer with ASan, for a bounded time, from the committed seed corpus.
unset LSAN_OPTIONS
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVORTANE_FUZZ=ON -DVORTANE_BUILD_TESTS=OFF -DVORTANE_SANITIZE=OFF -DVORTANE_TSAN=OFF
cmake --build build/fuzz --parallel "$jobs" --target StateFuzzer
corpus=$(mktemp -d)
cp fuzz/corpus/* "$corpus"/
# One input reads in milliseconds: a minute on one is a hang, reported as such.
build/fuzz/fuzz/StateFuzzer -max_total_time="${VORTANE_FUZZ_SECONDS:-60}" -rss_limit_mb=2048 -timeout=60 \
    -artifact_prefix=build/fuzz/ "$corpus"
rm -rf "$corpus"
