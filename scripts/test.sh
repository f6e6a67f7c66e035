#!/usr/bin/env bash
# Builds everything (plug-in, test host, tests, benchmarks) and runs all tests.
#   bash scripts/test.sh              release build in build/
#   bash scripts/test.sh --sanitize   AddressSanitizer + UBSan build in build-asan/
#   bash scripts/test.sh --tsan       ThreadSanitizer build in build-tsan/, runs the threading tests
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

bash scripts/setup.sh

export CCACHE_NOHASHDIR=1 CCACHE_BASEDIR="$root"
jobs=$(nproc)

if [[ "${1:-}" == "--sanitize" ]]; then
    build=${BUILD_DIR:-build-asan}
    cmake -S . -B "$build" -G Ninja -DCMAKE_PREFIX_PATH=/opt/juce-8.0.6 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DQUORVALE_SANITIZE=ON -DQUORVALE_BUILD_BENCH=OFF
    cmake --build "$build" -j "$jobs"
    ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --test-dir "$build" --output-on-failure -j "$jobs" -L unit
    exit 0
fi

if [[ "${1:-}" == "--tsan" ]]; then
    # gcc's ThreadSanitizer runtime comes as its own Debian package.
    if ! dpkg-query -W -f='${Status}' libtsan2 2>/dev/null | grep -q "install ok installed"; then
        echo "test: installing libtsan2"
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq
        apt-get install -y -qq --no-install-recommends libtsan2 >/dev/null
    fi
    build=${BUILD_DIR:-build-tsan}
    cmake -S . -B "$build" -G Ninja -DCMAKE_PREFIX_PATH=/opt/juce-8.0.6 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DQUORVALE_TSAN=ON -DQUORVALE_BUILD_BENCH=OFF
    cmake --build "$build" -j "$jobs" --target quorvale_tests
    ctest --test-dir "$build" --output-on-failure -L tsan
    exit 0
fi

build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_PREFIX_PATH=/opt/juce-8.0.6 -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$jobs"

# A short run of every benchmark proves they still work; timings are printed
# but not judged here (CI machines are shared).
"$build/bench/quorvale_bench" --benchmark_min_time=0.02 --benchmark_format=console | tail -n +4

ctest --test-dir "$build" --output-on-failure -j "$jobs"
