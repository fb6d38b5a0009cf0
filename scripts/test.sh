#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (unit, integration, GUI offscreen).
# Usage: scripts/test.sh [extra cmake arguments...]   (ORVAN_BUILD_DIR picks the build folder)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ORVAN_BUILD_DIR:-$root/build}"
"$root/scripts/bootstrap.sh" "$build" "$@"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
