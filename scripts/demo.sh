#!/usr/bin/env bash
# Builds the plug-in and the command-line host, then renders the generated
# stereo test signal through Tovin.vst3 and prints what the host measured.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${TOVIN_BUILD_DIR:-$root/build}"
"$root/scripts/build.sh" --target tovin-host Tovin_VST3
"$build/tools/tovin-host" --set "Width=120" --set "In phase=Off" --out "$build/demo-out.wav" "$@"
