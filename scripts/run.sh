#!/usr/bin/env bash
# Installs what is missing, builds, and starts the toolbox. Without a configured instrument port it
# starts in demo mode, with simulated instruments on virtual serial ports.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ORVAN_BUILD_DIR:-$root/build}"
"$root/scripts/bootstrap.sh" "$build"

config="${ORVAN_CONFIG_DIR:-${XDG_CONFIG_HOME:-$HOME/.config}/Orvan/Orvan Instrument Toolbox}"
args=("$@")
if ! grep -qs '^Port=' "$config/ComPort.ini" && [[ " ${args[*]-} " != *" --demo "* ]]; then
    echo "No instrument port configured ($config/ComPort.ini): starting in demo mode with simulated instruments."
    echo "To use a real instrument, choose its port with the port setup button of an instrument window."
    args=(--demo "${args[@]}")
fi
exec "$build/app/orvan-toolbox" "${args[@]}"
