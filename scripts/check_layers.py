#!/usr/bin/env python3
"""Checks that the program's includes point one way, down the layers.

The layers, bottom first: records, hw, timing, config, ui, resident, pattern, screens and report
(side by side), shell. A source of one layer may include its own layer and those below it; no core
source includes the host side (sim, term, host, tools): it reaches the machine through hw/platform.h.
The simulated PC (sim) includes nothing of the program.
Prints every offending include and exits 1; exits 0 when there is none.
"""
import pathlib
import re
import sys

LAYERS = [["records"], ["hw"], ["timing"], ["config"], ["ui"], ["resident"], ["pattern"],
          ["screens", "report"], ["shell"]]
HOST_SIDE = {"sim", "term", "host", "tools"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"/]+)/[^"]*"')


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    rank = {d: i for i, names in enumerate(LAYERS) for d in names}
    problems = []
    for layer, level in rank.items():
        for path in sorted((root / layer).glob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = m.group(1)
                where = f"{layer}/{path.name}:{number}: {line.strip()}"
                if target in HOST_SIDE:
                    problems.append(f"{where}  (the core does not include the host side)")
                elif target in rank and rank[target] > level:
                    problems.append(f"{where}  ({target} is above {layer})")
    # The simulated PC models the board, BIOS and DOS: it includes nothing of the program.
    for path in sorted((root / "sim").glob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            m = INCLUDE.match(line)
            if m and m.group(1) in rank:
                problems.append(f"sim/{path.name}:{number}: {line.strip()}  (the simulated PC does not include the program)")
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
