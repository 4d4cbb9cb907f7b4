#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Pellory and runs every test (no display needed): the suite on the
# normal build; the Debian package made from that same build, without
# compiling again, and checked by lintian (any error or warning fails); the
# suite again on the sanitizer build (AddressSanitizer and
# UndefinedBehaviorSanitizer; any report fails its test); then each fuzz
# target briefly (any finding fails the run). Arguments go to both ctest runs.
#
# PELLORY_FUZZ_SECONDS sets how long each fuzz target runs (default 30; 0
# leaves fuzzing out).
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh

# Two tests to a processor: much of a test's time is spent waiting (on the
# database server, on a printer's filters, on the intervals a user's clicks
# must keep), and two to a processor keep it busy.
jobs=$(( 2 * $(nproc) ))

scripts/build.sh
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs" "$@")
scripts/package.sh

scripts/build.sh sanitize
(cd build-asan && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs" "$@")

seconds=${PELLORY_FUZZ_SECONDS:-30}
if [ "$seconds" -gt 0 ]; then
  scripts/fuzz.sh -t "$seconds"
fi
