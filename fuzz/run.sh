#!/usr/bin/env bash
# Runs every fuzz target for SECONDS each, two at a time (or as many as there are cores), starting
# from the committed seeds of fuzz/corpus and from seeds in the formats of the build
# (fuzz_make_seeds). New inputs collect in BUILD_DIR/fuzz/corpus/<target> and carry over to the
# next run; a crash, a failed check, a hang (10 s) or a sanitizer finding leaves its input in
# BUILD_DIR/fuzz/findings/ and fails the script.
#   fuzz/run.sh SECONDS [BUILD_DIR] [TARGET...]      (BUILD_DIR defaults to build-sanitize)
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
seconds="${1:?usage: fuzz/run.sh SECONDS [BUILD_DIR] [TARGET...]}"
build="$(cd "${2:-$here/../build-sanitize}" && pwd)"
shift $(( $# >= 2 ? 2 : 1 ))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(command_line program_file interpreter state_file keys)

work="$build/fuzz"
mkdir -p "$work/findings" "$work/logs"
"$build/fuzz_make_seeds" "$work/seeds" || exit 1

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$here/../scripts/lsan_suppressions.txt"

run_target() {
    local t="$1"
    local corpus="$work/corpus/$t"
    mkdir -p "$corpus"
    local dict=()
    [ -f "$here/$t.dict" ] && dict=(-dict="$here/$t.dict")
    local seeds=("$here/corpus/$t")
    [ -d "$work/seeds/$t" ] && seeds+=("$work/seeds/$t")
    "$build/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$work/findings/$t-" "${dict[@]}" "$corpus" "${seeds[@]}" \
        >"$work/logs/$t.log" 2>&1
    local rc=$?
    local runs
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/logs/$t.log" | grep -o '[0-9]*$' | tail -1)
    local cov
    cov=$(grep -o 'cov: [0-9]*' "$work/logs/$t.log" | tail -1)
    if [ $rc -eq 0 ]; then
        printf '%-13s %10s execs in %ss, %s, corpus %s files: no findings\n' "$t" "${runs:-?}" "$seconds" \
            "${cov:-cov: ?}" "$(ls "$corpus" | wc -l)"
    else
        printf '%-13s FINDING (exit %d) after %s execs; log %s, input:\n' "$t" "$rc" "${runs:-?}" "$work/logs/$t.log"
        ls "$work/findings/$t-"* 2>/dev/null | sed 's/^/    /'
        grep -m3 -E 'ERROR|runtime error|^[a-zA-Z].*(verif|outside|load|leads|changed|shell)' "$work/logs/$t.log" | sed 's/^/    /'
    fi
    return $rc
}
export -f run_target
export here build work seconds

jobs_at_once=$(nproc)
[ "$jobs_at_once" -gt 2 ] || jobs_at_once=2
printf '%s\n' "${targets[@]}" | xargs -P "$jobs_at_once" -I{} bash -c 'run_target {}'
