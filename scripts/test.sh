#!/usr/bin/env bash
# Installs what is missing, checks that the DSP library builds for arm64, then
# builds and runs every test (editor tests under Xvfb) in both configurations
# of scripts/build.sh: release (GCC, Release) and clang-san (Clang, Debug,
# AddressSanitizer and UndefinedBehaviorSanitizer).
# A configuration fails on a failing test, and also on any JUCE assertion or
# sanitizer report in the output of a passing one.
# TOVIN_CONFIGS="release" (or "clang-san") runs one; arguments go to ctest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/configs.sh"

# Every report ends its process: UBSan's through the build's
# -fno-sanitize-recover, ASan's and LSan's by default.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0:detect_stack_use_after_return=1:strict_init_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp:print_suppressions=0"

# -noreset: the server would reset whenever its last client leaves, and refuse
# a test process that connects just then.
xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24 -noreset")

reports='JUCE Assertion failure|ERROR: (Address|Leak|Memory|Thread)Sanitizer|runtime error:|SUMMARY: [A-Za-z]+Sanitizer'

run_config() {
  local config="$1"; shift
  local build; build=$(tovin_build_dir "$root" "$config")
  local start=$SECONDS
  echo "== $config: building in $build"
  TOVIN_CONFIG="$config" "$root/scripts/build.sh"
  echo "== $config: built in $((SECONDS - start)) s, testing"
  local log="$build/Testing/test-output.log" status=0
  mkdir -p "$build/Testing"
  (cd "$build" && "${xvfb[@]}" ctest --output-on-failure --verbose -j "$(nproc)" "$@") >"$log" 2>&1 || status=$?
  # ctest's summary, and the output of any failing test (the log holds all).
  sed -n '/tests passed,/,$p' "$log"
  if [ "$status" -ne 0 ]; then
    echo "== $config: the failed tests once more, with their output:"
    (cd "$build" && "${xvfb[@]}" ctest --rerun-failed --output-on-failure) || true
  fi
  if grep -Eq "$reports" "$log"; then
    echo "== $config: reports in the test output ($log):"
    grep -E "$reports" "$log" | sed -E 's/^[0-9]+: //; s/==[0-9]+==//' | sort | uniq -c | sort -rn | head -n 40
    status=1
  fi
  [ "$status" -eq 0 ] && echo "== $config: passed ($((SECONDS - start)) s in all)"
  return "$status"
}

failed=()
"$root/scripts/check-arm64.sh" || failed+=(arm64)
for config in ${TOVIN_CONFIGS:-release clang-san}; do
  run_config "$config" "$@" || failed+=("$config")
done
[ ${#failed[@]} -eq 0 ] || { echo "== failed: ${failed[*]}"; exit 1; }
