#!/usr/bin/env bash
# Builds the engine's DSP library (engine/dsp, standard library only) for
# arm64 through the project's own CMake, with Debian's cross compiler and with
# Clang, warnings as errors. Needs no arm64 system libraries beyond the cross
# compiler's: the library is compiled and archived, nothing linked.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${TOVIN_BUILD_DIR:-$root/build}-arm64"

missing=()
command -v aarch64-linux-gnu-g++ >/dev/null || missing+=(g++-aarch64-linux-gnu)
command -v clang++ >/dev/null || missing+=(clang)
if ((${#missing[@]})); then
  echo "check-arm64: installing ${missing[*]}" >&2
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# compiler name, then its CMake settings
compilers=(
  "gcc -DCMAKE_CXX_COMPILER=aarch64-linux-gnu-g++ -DCMAKE_C_COMPILER=aarch64-linux-gnu-gcc"
  "clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER_TARGET=aarch64-linux-gnu -DCMAKE_C_COMPILER_TARGET=aarch64-linux-gnu"
)
for entry in "${compilers[@]}"; do
  read -r name settings <<<"$entry"
  # shellcheck disable=SC2086 # the settings are separate arguments
  cmake -S "$root" -B "$build/$name" -G Ninja -DTOVIN_DSP_ONLY=ON -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR=aarch64 -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
    $settings >/dev/null
  cmake --build "$build/$name"
  echo "check-arm64: engine/dsp builds for arm64 with $name"
done
