#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Configures and builds Pellory.
#
#   scripts/build.sh            ./build       the program (build/Pellory), tools, tests, benchmarks
#   scripts/build.sh sanitize   ./build-asan  the test programs with AddressSanitizer and
#                                             UndefinedBehaviorSanitizer (the rest of the
#                                             build on demand: cmake --build build-asan)
#   scripts/build.sh fuzz       ./build-fuzz  the fuzz targets of fuzz/ (clang, libFuzzer)
#
# The sanitizer and fuzz builds are debug builds at -O1: Qt's own checks
# (Q_ASSERT, index checks of QList and QString) and libstdc++'s stay on, so
# an index out of range stops the program even when it falls inside memory
# the sanitizer sees as valid. The sanitizer build's debug information is
# -g1: file and line in every report, no variables.
#
# A folder is configured again when this script is newer than it.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-normal}

# The compiler cache, where there is one: kept in the user's cache folder and
# shared by every clone wherever it lies (paths inside the clone are hashed
# relative to it, the working folder is left out, and the precompiled
# headers' own time stamps and definitions do not count). The hashes of
# the files a compilation reads are kept between compilations (the inode
# cache): each test reads a precompiled header of some 200 MB, which would
# otherwise be read and hashed again for every one. The settings go
# into the compiler's launcher, so a build started by cmake or ninja directly
# caches the same way.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  cache=()
  if [ -z "${CCACHE_DIR:-}" ]; then
    user_cache=${XDG_CACHE_HOME:-$HOME/.cache}/ccache
    [ "$(ccache -k cache_dir 2>/dev/null || true)" = "$user_cache" ] || cache=("CCACHE_DIR=$user_cache")
  fi
  cache+=("CCACHE_BASEDIR=$PWD" CCACHE_NOHASHDIR=1 CCACHE_INODECACHE=1
          CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime)
  launcher=("-DCMAKE_CXX_COMPILER_LAUNCHER=env;$(IFS=';'; echo "${cache[*]}");ccache")
fi

checked=(-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1")
# Every mode compiles the libraries in batches (PELLORY_UNITY): a folder
# meant for small edits one file at a time can be configured without.
unity=-DPELLORY_UNITY=ON
case "$mode" in
  normal)
    dir=build
    options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
    targets=()
    ;;
  sanitize)
    dir=build-asan
    options=("${checked[@]}" "-DCMAKE_CXX_FLAGS_DEBUG=-g1 -O1" -DPELLORY_SANITIZE=ON -DPELLORY_BENCH=OFF)
    targets=(--target test-programs)
    ;;
  fuzz)
    dir=build-fuzz
    # No precompiled headers: clang's record the time stamps of the headers
    # they were made from, so one the compiler cache made in another clone
    # would be refused.
    options=("${checked[@]}" -DPELLORY_FUZZ=ON -DPELLORY_TESTS=OFF -DCMAKE_CXX_COMPILER=clang++ -DPELLORY_PCH=OFF)
    targets=(--target fuzzers)
    ;;
  *)
    echo "usage: $0 [normal|sanitize|fuzz]" >&2
    exit 2
    ;;
esac
if [ ! -f "$dir/build.ninja" ] || [ scripts/build.sh -nt "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja "$unity" "${options[@]}" "${launcher[@]}"
fi
cmake --build "$dir" -j "$(nproc)" "${targets[@]}"
