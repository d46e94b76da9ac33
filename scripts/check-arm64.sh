#!/usr/bin/env bash
# Compiles the engine's DSP library (engine/dsp, standard library only) for
# arm64 with Debian's cross compiler, and checks it with Clang for the same
# target. Needs no arm64 system libraries: every source is compiled, nothing
# linked. Fails on any error or warning.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

missing=()
command -v aarch64-linux-gnu-g++ >/dev/null || missing+=(g++-aarch64-linux-gnu)
command -v clang++ >/dev/null || missing+=(clang)
if ((${#missing[@]})); then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# The project's warnings for GCC and Clang (cmake/Warnings.cmake), as errors.
flags=(-std=c++17 -O2 -ffp-contract=off -I"$root/engine" -Werror
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion -Wnon-virtual-dtor -Woverloaded-virtual)

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for source in "$root"/engine/dsp/*.cpp; do
  name=$(basename "$source")
  echo "arm64: $name"
  aarch64-linux-gnu-g++ "${flags[@]}" -c "$source" -o "$out/$name.o"
  clang++ --target=aarch64-linux-gnu "${flags[@]}" -fsyntax-only "$source"
done
echo "engine/dsp compiles for arm64"
