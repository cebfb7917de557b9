#!/usr/bin/env bash
# Kill loop: RUNS runs of ogxmode that save, each broken off by SIGKILL at a random moment; after
# each, the machine must load and the program file's block must verify (see kill_loop.py).
#   scripts/kill_loop.sh RUNS [BUILD_DIR] [--seed N]
set -euo pipefail
if [ $# -lt 1 ]; then
    echo "usage: $0 RUNS [BUILD_DIR] [--seed N]" >&2
    exit 2
fi
exec python3 "$(dirname "$0")/kill_loop.py" "$@"
