#!/usr/bin/env bash
# Builds and runs the benchmarks; they print their figures.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ORVAN_BUILD_DIR:-$root/build}"
"$root/scripts/bootstrap.sh" "$build"
"$build/bench/orvan-bench-engine"
"$build/bench/orvan-bench-scan"
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$build/bench/orvan-bench-chart"
"$build/bench/orvan-bench-log"
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$build/bench/orvan-bench-journal"
if [ -x "$build/bench/orvan-bench-readall" ]; then
    "$build/bench/orvan-bench-readall"
fi
