#!/usr/bin/env bash
# CPU time of the terminal view while a graphics mode shows and nothing changes: mode 12h with a
# picture, `ogxsim view` in a detached 80 x 25 tmux session for SECONDS (default 10), its user and
# system time read from /proc before and after. Goal: no measurable CPU.
#   bench/gfx_idle_cpu.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
seconds=${2:-10}
machine=$(mktemp -d)
socket="ogx-idle-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$machine"' EXIT
export OGXMODE_MACHINE="$machine"
"$build/ogxsim" init >/dev/null
"$build/ogxsim" int10 0012 >/dev/null
"$build/ogxsim" int10 0600 0E00 0000 0A28 >/dev/null
"$build/ogxsim" int10 0600 0900 0F30 1D4F >/dev/null
tmux -L "$socket" new-session -d -x 80 -y 25 -s idle "env TERM=tmux-256color '$build/ogxsim' view; sleep 60"
sleep 2
pid=$(pgrep -f "^$build/ogxsim view" | head -1)
[ -n "$pid" ] || { echo "ogxsim view did not start" >&2; exit 1; }
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
before=$(ticks "$pid")
sleep "$seconds"
after=$(ticks "$pid")
echo "ogxsim view, mode 12h, nothing changing: $((after - before)) clock ticks (1/$hz s) of CPU in $seconds s"
