#!/usr/bin/env bash
# Configures and builds everything (plug-in, host tool, tests, benchmarks) in
# ./build with Ninja, using ccache when present.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
juce_dir=$("$root/scripts/setup.sh" | tail -n 1)
build="${TOVIN_BUILD_DIR:-$root/build}"

launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="$root"
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${TOVIN_BUILD_TYPE:-Release}" \
  -DTOVIN_JUCE_DIR="$juce_dir" "${launcher[@]}" >/dev/null
cmake --build "$build" "$@"
