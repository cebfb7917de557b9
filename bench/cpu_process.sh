#!/usr/bin/env bash
# Whole-process cost of the simulated PC's CPU, measured with hyperfine on a Release build:
#   1. `ogxsim run C:\OGXMODE.EXE TELL` (the DOS build on the CPU) against `ogxmode TELL` (the host
#      build), on the same machine. Goal: at most 3 x.
#   2. a mode set by another program (`ogxsim int10 AX`) on a machine whose INT 10h vector leads to
#      the resident copy of the program (its hook runs on the CPU) against the same machine without
#      it (the vector leads to the BIOS). Goal: at most 1.2 x. Mode 12h has a timing entry with a
#      refresh code, 4F02h/101h one with custom registers (written by the centering utility here),
#      03h none (the hook scans the whole mode map).
# The emulated instructions a second of the TELL run: BM_EmulatedTell in bench/cpu_modeset.cpp.
#
#   bench/cpu_process.sh [BUILD_DIR]     (default: build-bench, configured as Release)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build-bench}
command -v hyperfine >/dev/null || { echo "cpu_process.sh: hyperfine is not installed" >&2; exit 2; }

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target ogxmode ogxsim >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
plain=$work/plain hooked=$work/hooked
"$build/ogxsim" init --memory 4 --machine "$hooked" >/dev/null
# The centering utility (the MONITOR page, the custom line, 640x480x256), one adjustment, Enter,
# Esc, Esc and Enter at the save prompt: the copy is installed at exit.
{
    printf '\0M'; for _ in $(seq 28); do printf '\0P'; done
    printf '\r\0M\r\r\0H\r\e\e\r'
} | OGXMODE_MACHINE=$hooked "$build/ogxmode" >/dev/null
"$build/ogxsim" show --machine "$hooked" | grep -q 'resident OGXMODE' ||
    { echo "cpu_process.sh: the resident copy was not installed" >&2; exit 1; }
# The other machine is the same one with the copy unloaded: the vector leads to the BIOS again.
cp -a "$hooked" "$plain"
OGXMODE_MACHINE=$plain "$build/ogxmode" -U >/dev/null
"$build/ogxsim" show --machine "$plain" | grep -q 'resident OGXMODE' &&
    { echo "cpu_process.sh: the resident copy was not unloaded" >&2; exit 1; }

results=$work/results.json
run() { hyperfine -N --style none --warmup 10 --min-runs "${RUNS:-100}" --export-json "$results" "$@" >/dev/null; }
median() {   # the median time of the command that ends with $1
    python3 -c 'import json,sys
for r in json.load(open(sys.argv[1]))["results"]:
    if r["command"].endswith(sys.argv[2]): print(r["median"])' "$results" "$1"
}
status=0
compare() {   # label, goal, native median, other median
    python3 - "$@" <<'PY' || status=1
import sys
label, goal, native, other = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
ratio = other / native
print(f"{label:<34} {native * 1e3:7.2f} ms -> {other * 1e3:7.2f} ms: {ratio:5.2f} x (goal: at most {goal} x)")
sys.exit(0 if ratio <= goal else 1)
PY
}

export OGXMODE_MACHINE=$plain
run "$build/ogxmode TELL" "$build/ogxsim run C:\\OGXMODE.EXE TELL"
compare "TELL, host build -> on the CPU" 3 "$(median 'ogxmode TELL')" "$(median 'OGXMODE.EXE TELL')"
unset OGXMODE_MACHINE

for call in "0012" "4F02 0101" "0003"; do
    run "$build/ogxsim int10 $call --machine $plain" "$build/ogxsim int10 $call --machine $hooked"
    compare "mode set $call, BIOS -> hook on CPU" 1.2 "$(median "$plain")" "$(median "$hooked")"
done

exit $status
