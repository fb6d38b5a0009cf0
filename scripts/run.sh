#!/usr/bin/env bash
# Installs what is missing, builds, and starts the toolbox.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ORVAN_BUILD_DIR:-$root/build}"
"$root/scripts/bootstrap.sh" "$build"
exec "$build/cli/orvan-cli" --help
