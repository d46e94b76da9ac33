# The build configurations of scripts/build.sh and scripts/test.sh (sourced).

# The build folder of a configuration.
tovin_build_dir() {
  local build="${TOVIN_BUILD_DIR:-$1/build}"
  case "$2" in
    release) echo "$build" ;;
    clang-san) echo "$build-clang-san" ;;
    *) echo "unknown configuration '$2' (release, clang-san)" >&2; return 1 ;;
  esac
}

# Its CMake arguments, one a line.
tovin_cmake_args() {
  case "$1" in
    release) echo "-DCMAKE_BUILD_TYPE=${TOVIN_BUILD_TYPE:-Release}" ;;
    # LLVM's linker: GNU ld takes many minutes over the sanitized Debug plug-in.
    clang-san) printf '%s\n' -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=Debug -DTOVIN_SANITIZE=address,undefined \
      -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld \
      -DCMAKE_MODULE_LINKER_FLAGS=-fuse-ld=lld ;;
    *) echo "unknown configuration '$1' (release, clang-san)" >&2; return 1 ;;
  esac
}
