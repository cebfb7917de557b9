#!/usr/bin/env python3
"""Kill loop: runs of ogxmode that save are broken off with SIGKILL at random moments.

After every run the stored machine must load (`ogxsim show` exits 0) and the configuration block
of C:\\OGXMODE.EXE must verify (the sum of its bytes 0-453 and its checksum byte 767 is 0 modulo
256; the block lies at the header's paragraph count * 16 + 32), unless it is still the block of a
new program file, whose checksum deliberately does not match. A run that ends before its kill
must end with exit code 0. Every tenth run starts on a machine directory that does not exist yet.

usage: kill_loop.py RUNS [BUILD_DIR] [--seed N] [--keep]
"""
import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# Runs that store something: mode commands, the memory clock, the colour setting, a monitor; each
# answers the save question (a new machine asks to store the board's memory size) with Enter.
COMMANDS = [
    ["132x43"], ["3"], ["80x25"], ["132x25"], ["12"], ["MONO"], ["COLOR"], ["FIXED"], ["CTX"],
    ["MCLK", "40"], ["MCLK", "50"], ["MCLK", "60"],
]
ENTER = b"\r\r\r\r"


# The seed of this loop's random choices, said with a failure so that it can be replayed.
SEED = None


def fail(message, machine, keep_dir):
    kept = os.path.join(keep_dir, "kill_loop_failed")
    shutil.rmtree(kept, ignore_errors=True)
    if os.path.isdir(machine):
        shutil.copytree(machine, kept, symlinks=True)
    sys.stderr.write("kill_loop: %s (machine kept in %s; replay with --seed %s)\n" % (message, kept, SEED))
    sys.exit(1)


def read_block(program_file):
    with open(program_file, "rb") as f:
        data = f.read()
    at = int.from_bytes(data[8:10], "little") * 16 + 32
    return data[at:at + 772]


def block_problem(program_file, new_block):
    try:
        with open(program_file, "rb") as f:
            data = f.read()
    except OSError as e:
        return "cannot read %s: %s" % (program_file, e)
    if len(data) < 10 or data[:2] not in (b"MZ", b"ZM"):
        return "%s is not an MZ file (%d bytes)" % (program_file, len(data))
    at = int.from_bytes(data[8:10], "little") * 16 + 32
    if at + 772 > len(data):
        return "%s is too short to hold the block (%d bytes)" % (program_file, len(data))
    block = data[at:at + 772]
    if (sum(block[:454]) + block[767]) % 256 != 0 and block != new_block:
        return "the configuration block of %s does not verify" % program_file
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("runs", type=int)
    parser.add_argument("build_dir", nargs="?", default="build")
    parser.add_argument("--seed", type=int, default=None)
    args = parser.parse_args()

    global SEED
    seed = args.seed if args.seed is not None else random.randrange(1 << 30)
    SEED = seed
    rng = random.Random(seed)
    ogxmode = os.path.join(args.build_dir, "ogxmode")
    ogxsim = os.path.join(args.build_dir, "ogxsim")
    work = tempfile.mkdtemp(prefix="ogx-kill-")
    machine = os.path.join(work, "machine")
    env = dict(os.environ, OGXMODE_MACHINE=machine)
    env.pop("TERM_PROGRAM", None)

    def run(words, stdin=ENTER):
        return subprocess.run([ogxmode] + words, input=stdin, env=env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, timeout=120)

    def check(after):
        show = subprocess.run([ogxsim, "show"], env=env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, timeout=120)
        if show.returncode != 0:
            fail("after %s: ogxsim show exits %d: %s" % (after, show.returncode,
                                                          show.stderr.decode(errors="replace").strip()),
                 machine, args.build_dir)
        problem = block_problem(os.path.join(machine, "drive_c", "OGXMODE.EXE"), new_block)
        if problem:
            fail("after %s: %s" % (after, problem), machine, args.build_dir)

    # The block of a new program file, as a new machine holds it.
    init = subprocess.run([ogxsim, "init", "--force"], env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, timeout=120)
    if init.returncode != 0:
        fail("ogxsim init exits %d: %s" % (init.returncode, init.stderr.decode(errors="replace")),
             machine, args.build_dir)
    new_block = read_block(os.path.join(machine, "drive_c", "OGXMODE.EXE"))

    # How long the runs take on this build: the kills fall anywhere within that time.
    first = run(["3"])
    if first.returncode != 0:
        fail("a first run exits %d: %s" % (first.returncode, first.stderr.decode(errors="replace")),
             machine, args.build_dir)
    duration = {}
    for words in COMMANDS:
        start = time.monotonic()
        run(words)
        duration[" ".join(words)] = time.monotonic() - start
    longest = max(duration.values())
    check("the timing runs")

    killed = finished = fresh = 0
    for i in range(args.runs):
        words = rng.choice(COMMANDS)
        what = "run %d (ogxmode %s)" % (i + 1, " ".join(words))
        if i % 10 == 9:
            shutil.rmtree(machine)
            fresh += 1
            what += " on a new machine"
        delay = rng.uniform(0, duration[" ".join(words)] * 1.1)
        proc = subprocess.Popen([ogxmode] + words, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, env=env)
        try:
            proc.stdin.write(ENTER)
            proc.stdin.close()
        except BrokenPipeError:
            pass
        time.sleep(delay)
        if proc.poll() is None:
            proc.send_signal(signal.SIGKILL)
            killed += 1
            proc.wait()
        else:
            finished += 1
            if proc.returncode != 0:
                fail("%s ends with exit code %d" % (what, proc.returncode), machine, args.build_dir)
        if not os.path.exists(os.path.join(machine, "state")):
            # Killed before a new machine was first stored: the next run makes it.
            again = run(["TELL"])
            if again.returncode != 0:
                fail("after %s killed on a new machine, ogxmode TELL exits %d: %s"
                     % (what, again.returncode, again.stderr.decode(errors="replace").strip()),
                     machine, args.build_dir)
        check(what + (" killed after %.1f ms" % (delay * 1000)))

    last = run(["TELL"])
    if last.returncode != 0:
        fail("a last ogxmode TELL exits %d" % last.returncode, machine, args.build_dir)
    shutil.rmtree(work, ignore_errors=True)
    print("kill loop: %d runs (%d killed, %d finished, %d on a new machine; kills within %.0f ms of the start; seed %d): "
          "every state loads, every block verifies" % (args.runs, killed, finished, fresh, longest * 1100, seed))


if __name__ == "__main__":
    main()
