#!/usr/bin/env bash
# The first count queries on a 1,000,000-row table, one query a process, through the in-memory
# copy and with BNSUITE_COUNTING=sqlite: each run's wall time and peak resident memory as
# /usr/bin/time -v reports them, and the query's own seconds as count_memory_bench prints them;
# the medians of ROUNDS runs (default 3). The tables are made once in DATA (default
# $BUILD_DIR/bench-data/count_memory).
#
#     bash bench/count_memory.sh [ROUNDS] [CASE...]
#
# A case is SOURCE:QUERY, SOURCE one of unique.db, wide.db, unique_text, wide_text and QUERY a
# name count_memory_bench knows (count, pair, id, pairwhere, widepair, wideid).
set -euo pipefail

src="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$src/build}"
data="${DATA:-$build/bench-data/count_memory}"
bench="$build/bench/count_memory_bench"
[ -x "$bench" ] || cmake --build "$build" --target count_memory_bench
"$bench" make "$data"

rounds="${1:-3}"
shift || true
cases=("$@")
if [ ${#cases[@]} -eq 0 ]; then
    cases=(unique.db:count unique.db:pair unique.db:id wide.db:count wide.db:widepair
           unique_text:count unique_text:pair wide_text:count wide_text:widepair)
fi

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%-12s %-9s %-9s %10s %10s %10s  %s\n' source query path "wall s" "query s" "peak MB" "checksum"
for c in "${cases[@]}"; do
    source="${c%%:*}"
    query="${c#*:}"
    for path in memory sqlite; do
        walls=() peaks=() queries=() sum=""
        for ((r = 0; r < rounds; r++)); do
            log="$(mktemp)"
            if [ "$path" = sqlite ]; then
                BNSUITE_COUNTING=sqlite /usr/bin/time -v "$bench" query "$data/$source" "$query" >"$log.out" 2>"$log"
            else
                env -u BNSUITE_COUNTING /usr/bin/time -v "$bench" query "$data/$source" "$query" >"$log.out" 2>"$log"
            fi
            wall="$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s }' "$log")"
            kb="$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$log")"
            walls+=("$wall")
            peaks+=("$(awk -v k="$kb" 'BEGIN { printf "%.1f", k / 1024 }')")
            queries+=("$(sed -n 2p "$log.out" | awk '{ print $1 }')")
            sum="$(sed -n 2p "$log.out" | awk '{ print $5 }')"
            rm -f "$log" "$log.out"
        done
        printf '%-12s %-9s %-9s %10s %10s %10s  %s\n' "$source" "$query" "$path" \
            "$(printf '%s\n' "${walls[@]}" | median)" "$(printf '%s\n' "${queries[@]}" | median)" \
            "$(printf '%s\n' "${peaks[@]}" | median)" "$sum"
    done
done
