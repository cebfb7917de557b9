#!/usr/bin/env bash
# Start-up cost of ogxmode: a minimal run (TELL on an initialised 4 MB machine, standard input empty)
# against a C++ program that only starts and exits. Goal: at most twice the time, whole process.
#
#   bench/startup.sh [BUILD_DIR]     (default: build-bench, configured as Release)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build-bench}
command -v hyperfine >/dev/null || { echo "startup.sh: hyperfine is not installed" >&2; exit 2; }

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target ogxmode ogxsim trivial >/dev/null

machine=$(mktemp -d)
results=$(mktemp)
trap 'rm -rf "$machine" "$results"' EXIT
export OGXMODE_MACHINE=$machine
"$build/ogxsim" init --memory 4 >/dev/null
# The first run asks to save the configuration (the board's memory size is merged in): answer it.
printf '\r' | "$build/ogxmode" TELL >/dev/null
"$build/ogxmode" TELL </dev/null >/dev/null || { echo "startup.sh: ogxmode TELL did not run cleanly" >&2; exit 1; }

# hyperfine gives the commands an empty standard input.
hyperfine -N --warmup 10 --min-runs 200 --export-json "$results" \
    "$build/trivial" "$build/ogxmode TELL"

python3 - "$results" <<'PY'
import json, sys
r = {x["command"].rsplit("/", 1)[-1]: x["mean"] for x in json.load(open(sys.argv[1]))["results"]}
trivial, tell = r["trivial"], r["ogxmode TELL"]
ratio = tell / trivial
print(f"trivial {trivial * 1e3:.2f} ms, ogxmode TELL {tell * 1e3:.2f} ms: {ratio:.2f} x (goal: at most 2 x)")
sys.exit(0 if ratio <= 2.0 else 1)
PY
