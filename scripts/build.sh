#!/usr/bin/env bash
# Configures and builds everything (plug-in, host tool, tests, benchmarks) with
# Ninja, using ccache when present. TOVIN_CONFIG picks the configuration:
#   release    GCC, Release, in ./build (the default)
#   clang-san  Clang, Debug (JUCE's assertions on), AddressSanitizer and
#              UndefinedBehaviorSanitizer on the whole build, in ./build-clang-san
# TOVIN_BUILD_DIR moves ./build; the other configuration's folder sits beside it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/configs.sh"
config="${TOVIN_CONFIG:-release}"
juce_dir=$("$root/scripts/setup.sh" | tail -n 1)
build=$(tovin_build_dir "$root" "$config")

launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="$root"
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

mapfile -t config_args < <(tovin_cmake_args "$config")
cmake -S "$root" -B "$build" -G Ninja "${config_args[@]}" \
  -DTOVIN_JUCE_DIR="$juce_dir" "${launcher[@]}" >/dev/null
cmake --build "$build" "$@"
