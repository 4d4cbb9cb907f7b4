#!/usr/bin/env bash
# Configures and builds Pellory.
#
#   scripts/build.sh            ./build       the program (build/Pellory), tools, tests, benchmarks
#   scripts/build.sh sanitize   ./build-asan  the same with AddressSanitizer and UndefinedBehaviorSanitizer
#                                             (no benchmarks)
#   scripts/build.sh fuzz       ./build-fuzz  the fuzz targets of fuzz/ (clang, libFuzzer)
#
# The sanitizer and fuzz builds are debug builds at -O1: Qt's own checks
# (Q_ASSERT, index checks of QList and QString) and libstdc++'s stay on, so
# an index out of range stops the program even when it falls inside memory
# the sanitizer sees as valid.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-normal}
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
checked=(-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1")
case "$mode" in
  normal)
    dir=build
    options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
    targets=()
    ;;
  sanitize)
    dir=build-asan
    options=("${checked[@]}" -DPELLORY_SANITIZE=ON -DPELLORY_BENCH=OFF)
    targets=()
    ;;
  fuzz)
    dir=build-fuzz
    options=("${checked[@]}" -DPELLORY_FUZZ=ON -DPELLORY_TESTS=OFF -DCMAKE_CXX_COMPILER=clang++)
    targets=(--target fuzzers)
    ;;
  *)
    echo "usage: $0 [normal|sanitize|fuzz]" >&2
    exit 2
    ;;
esac
[ -f "$dir/build.ninja" ] || cmake -S . -B "$dir" -G Ninja "${options[@]}" "${launcher[@]}"
cmake --build "$dir" -j "$(nproc)" "${targets[@]}"
