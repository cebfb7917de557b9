#!/usr/bin/env bash
# Start-up cost of ogxmode: a minimal run (TELL on an initialised 4 MB machine, standard input empty)
# against a C++ program that only starts and exits. Goal: at most 1.5 x, whole process, by wall time
# and by CPU time.
#
# The two commands run alternately, one of each a pair, so that whatever else the machine does at
# the time weighs on both alike; the figures are the medians of the pairs' ratios. (A hyperfine
# table of the same two commands follows, for reference: it runs all of one, then all of the other.)
#
#   bench/startup.sh [BUILD_DIR] [PAIRS]     (default: build-bench, configured as Release; 200 pairs)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build-bench}
pairs=${2:-200}

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target ogxmode ogxsim trivial >/dev/null

machine=$(mktemp -d)
trap 'rm -rf "$machine"' EXIT
export OGXMODE_MACHINE=$machine
"$build/ogxsim" init --memory 4 >/dev/null
# The first run asks to save the configuration (the board's memory size is merged in): answer it.
printf '\r' | "$build/ogxmode" TELL >/dev/null
"$build/ogxmode" TELL </dev/null >/dev/null || { echo "startup.sh: ogxmode TELL did not run cleanly" >&2; exit 1; }

status=0
python3 - "$build" "$pairs" <<'PY' || status=$?
import os, statistics, sys, time
build, pairs = sys.argv[1], int(sys.argv[2])
commands = {"trivial": [f"{build}/trivial"], "ogxmode TELL": [f"{build}/ogxmode", "TELL"]}
null_in = os.open(os.devnull, os.O_RDONLY)
null_out = os.open(os.devnull, os.O_WRONLY)

def once(argv):
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, os.environ,
                         file_actions=[(os.POSIX_SPAWN_DUP2, null_in, 0), (os.POSIX_SPAWN_DUP2, null_out, 1)])
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"startup.sh: {' '.join(argv)} failed")
    return wall, usage.ru_utime + usage.ru_stime

for _ in range(10):   # warm-up
    for argv in commands.values():
        once(argv)
wall = {k: [] for k in commands}
cpu = {k: [] for k in commands}
for i in range(pairs):
    order = list(commands) if i % 2 == 0 else list(reversed(commands))
    for k in order:
        w, c = once(commands[k])
        wall[k].append(w)
        cpu[k].append(c)
status = 0
for label, data in (("wall", wall), ("CPU", cpu)):
    base, tell = data["trivial"], data["ogxmode TELL"]
    ratio = statistics.median(t / b for t, b in zip(tell, base) if b > 0) if min(base) > 0 else float("nan")
    ratio_of_medians = statistics.median(tell) / max(statistics.median(base), 1e-9)
    print(f"{label:<4}: trivial {statistics.median(base) * 1e3:.2f} ms, ogxmode TELL "
          f"{statistics.median(tell) * 1e3:.2f} ms (medians of {pairs} alternating pairs): "
          f"{ratio_of_medians:.2f} x (median pair ratio {ratio:.2f} x; goal: at most 1.5 x)")
    if ratio_of_medians > 1.5:
        status = 1
sys.exit(status)
PY
if command -v hyperfine >/dev/null; then
    hyperfine -N --style basic --warmup 10 --min-runs 100 "$build/trivial" "$build/ogxmode TELL" | grep -E 'Time|±|faster' || true
fi
exit $status
