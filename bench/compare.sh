#!/usr/bin/env bash
# Compares the benchmarks of the working tree with those of another revision,
# side by side in one run.
#
#   bench/compare.sh REV [ROUNDS] [FILTER]
#
# Exports REV (any git revision) into build-compare/<rev>/src, builds its
# benchmarks there and this tree's in ./build, then runs every benchmark row
# that both builds have ROUNDS times (default 5), the two builds one right
# after the other and in alternating order, so that both see the same load.
# FILTER (a Google Benchmark regex) limits the rows. Prints per row the median
# speed of each build (the real-time factor where the row reports one, else
# calls per second) and the median of the per-round ratios this / REV, with
# their range. On a shared machine only the ratio means something.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rev=${1:?usage: bench/compare.sh REV [ROUNDS] [FILTER]}
rounds=${2:-5}
filter=${3:-.}
benches=(tovin_engine_bench tovin_linear_bench tovin_dsp_bench)

commit=$(git -C "$root" rev-parse --verify "$rev^{commit}")
other="$root/build-compare/${commit:0:10}"
if [ ! -d "$other/src" ]; then
  mkdir -p "$other/src"
  git -C "$root" archive "$commit" | tar -x -C "$other/src"
fi

echo "building this tree and $rev (${commit:0:10})" >&2
"$root/scripts/build.sh" --target "${benches[@]}" >&2
TOVIN_BUILD_DIR="$other/build" "$other/src/scripts/build.sh" --target "${benches[@]}" >&2

# One row of one build: prints "speed" (higher is faster).
run_row() {
  "$1" --benchmark_filter="^$2\$" --benchmark_format=csv 2>/dev/null | awk -F, '
    NR == 1 { for (i = 1; i <= NF; i++) if ($i == "\"realtime\"" || $i == "realtime") col = i; next }
    {
      unit = $5; t = $4
      scale = unit == "ns" ? 1e-9 : unit == "us" ? 1e-6 : unit == "ms" ? 1e-3 : 1
      if (col && $col != "") print $col; else print 1 / (t * scale)
    }'
}

results=$(mktemp)
trap 'rm -f "$results"' EXIT
for bench in "${benches[@]}"; do
  mine="$root/build/bench/$bench"
  theirs="$other/build/bench/$bench"
  [ -x "$theirs" ] || continue
  rows=$(comm -12 <("$mine" --benchmark_list_tests --benchmark_filter="$filter" | sort) \
                  <("$theirs" --benchmark_list_tests --benchmark_filter="$filter" | sort))
  for row in $rows; do
    for ((r = 0; r < rounds; r++)); do
      if ((r % 2 == 0)); then
        a=$(run_row "$mine" "$row"); b=$(run_row "$theirs" "$row")
      else
        b=$(run_row "$theirs" "$row"); a=$(run_row "$mine" "$row")
      fi
      echo "$row $a $b" >>"$results"
      echo "  $row round $((r + 1)): $a / $b" >&2
    done
  done
done

echo
echo "this tree vs $rev (${commit:0:10}), $rounds alternating rounds, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
sort -s -k1,1 "$results" | awk '
  function median(v, n,    i, j, t) {
    for (i = 2; i <= n; i++) { t = v[i]; for (j = i - 1; j >= 1 && v[j] > t; j--) v[j + 1] = v[j]; v[j + 1] = t }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  function flush() {
    if (n == 0) return
    lo = ratio[1]; hi = ratio[1]
    for (i = 1; i <= n; i++) { if (ratio[i] < lo) lo = ratio[i]; if (ratio[i] > hi) hi = ratio[i] }
    printf "%-52s %12.4g %12.4g %7.2fx  (%.2f..%.2f)\n", name, median(a, n), median(b, n), median(ratio, n), lo, hi
    n = 0
  }
  BEGIN { printf "%-52s %12s %12s %8s\n", "row (real-time factor, or calls/s)", "this", "other", "ratio" }
  $1 != name { flush(); name = $1 }
  { n++; a[n] = $2; b[n] = $3; ratio[n] = $3 > 0 ? $2 / $3 : 0 }
  END { flush() }'
