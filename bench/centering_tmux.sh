#!/usr/bin/env bash
# ogxmode in the centering utility, in a detached 80 x 25 tmux session (symbols), on a fresh machine:
# MONITOR page, the C U S T O M line, 640x480x256, its first timing, the test pattern. Measures
#  - the bytes ogxmode writes to the terminal for the first picture and for each adjustment key
#    (tmux pipe-pane records the pane's output as the program wrote it);
#  - the CPU time ogxmode uses while the pattern shows and nothing changes, for SECONDS (default 10):
#    clock ticks of /proc/PID/stat, nanoseconds of /proc/PID/schedstat, wake-ups (voluntary context
#    switches) and bytes written meanwhile. Goal: no measurable CPU.
#   bench/centering_tmux.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
seconds=${2:-10}
work=$(mktemp -d)
socket="ogx-centering-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
export OGXMODE_MACHINE="$work/machine"
"$build/ogxsim" init >/dev/null
out="$work/pane.out"
: >"$out"

t() { tmux -L "$socket" "$@"; }
pane() { t capture-pane -p -t run; }
wait_for() {   # text: waits up to 10 s for it in the pane
    for _ in $(seq 200); do
        pane | grep -qF -- "$1" && return 0
        sleep 0.05
    done
    echo "centering_tmux.sh: \"$1\" did not appear; the pane:" >&2
    pane >&2
    exit 1
}
size() { stat -c %s "$out"; }
settled() {   # waits until the pane's output has not grown for 0.5 s
    local last=-1 now
    while now=$(size) && [ "$now" != "$last" ]; do
        last=$now
        sleep 0.5
    done
}

t new-session -d -x 80 -y 25 -s run \
    "env TERM=tmux-256color '$build/ogxmode'; sleep 600"
t pipe-pane -o -t run "cat >>'$out'"
wait_for "OGXMODE, Rev."
t send-keys -t run Right
wait_for "M O N I T O R"
for _ in $(seq 28); do t send-keys -t run Down; done
wait_for "This option enables centering utility"
t send-keys -t run Enter
wait_for "Centering Utility -"
t send-keys -t run Right
wait_for "enables 640 x 480 x 256 mode"
t send-keys -t run Enter
wait_for "SYNC POLARITY"
settled
before=$(size)
t send-keys -t run Enter
wait_for "640 x 480, 256 colours"
settled
echo "first picture of the pattern (80 x 25, 256-colour symbols): $(($(size) - before)) bytes"

pid=$(pgrep -P "$(t display -p -t run '#{pane_pid}')" -x ogxmode || true)
[ -n "$pid" ] || { echo "centering_tmux.sh: ogxmode is not running" >&2; exit 1; }

# Each key once, settled; Left and Right alternate, likewise Up and Down, so the picture stays where
# the utility placed it.
for key in Left Right Up Down Delete Insert PageDown PageUp; do
    before=$(size)
    t send-keys -t run "$key"
    settled
    printf '%-9s %6d bytes\n' "$key" $(($(size) - before))
done
# A held key: ten presses sent at once (drawn at most 25 times a second), then ten back.
for key in Left Right; do
    before=$(size)
    t send-keys -t run $key $key $key $key $key $key $key $key $key $key
    settled
    printf '%-9s %6d bytes for ten at once\n' "$key" $(($(size) - before))
done

ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
cpu_ns() { awk '{print $1}' "/proc/$pid/schedstat"; }
wakeups() { awk '/^voluntary_ctxt_switches/ {print $2}' "/proc/$pid/status"; }
hz=$(getconf CLK_TCK)
settled
b_ticks=$(ticks); b_ns=$(cpu_ns); b_wake=$(wakeups); b_size=$(size)
sleep "$seconds"
a_ticks=$(ticks); a_ns=$(cpu_ns); a_wake=$(wakeups); a_size=$(size)
echo "idle in the pattern for $seconds s: $((a_ticks - b_ticks)) clock ticks (1/$hz s)," \
     "$(((a_ns - b_ns) / 1000)) us on the CPU, $((a_wake - b_wake)) wake-ups, $((a_size - b_size)) bytes written"

t send-keys -t run Escape
wait_for "SYNC POLARITY"
