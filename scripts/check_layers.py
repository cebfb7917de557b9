#!/usr/bin/env python3
"""Checks that every include in src/ points one way, down.

The areas of src/ and what each may include (besides itself):
  core/<layer>    the program, for both targets. Its layers, bottom first: records, hw, timing,
                  config, ui, resident, pattern, screens and report (side by side: neither includes
                  the other), shell. A layer includes its own and those below; nothing outside core:
                  it reaches the machine through hw/platform.h.
  platform/dos    the DOS platform: the platform header (hw/platform.h) and nothing else of core.
  sim             the simulated PC: nothing but itself. It models the board, the BIOS and DOS with
                  facts of its own and never borrows the program's code.
  term            the terminal: the simulated PC.
  platform/host   the platform on the simulated PC: core, sim, term.
  tools           ogxsim: core, sim, term, platform/host.
Within every area, no two modules (a header and its source) include each other, directly or
around a longer loop. The one exception is the simulated PC's aggregate, sim/machine/machine.h: the
parts that implement the Machine include it, and it is built from them.
Prints every offending include and loop and exits 1; exits 0 when there is none.
"""
import pathlib
import re
import sys

CORE_LAYERS = [["records"], ["hw"], ["timing"], ["config"], ["ui"], ["resident"], ["pattern"],
               ["screens", "report"], ["shell"]]
ALLOWED = {
    "platform/dos": {"platform/dos"},
    "sim": {"sim"},
    "term": {"term", "sim"},
    "platform/host": {"platform/host", "core", "sim", "term"},
    "tools": {"tools", "core", "sim", "term", "platform/host"},
}
AGGREGATE = pathlib.PurePosixPath("sim/machine/machine")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def area_of(rel: pathlib.PurePosixPath) -> str:
    """core/<layer>, platform/dos, platform/host, sim, term or tools."""
    parts = rel.parts
    if parts[0] == "core":
        return "core/" + parts[1]
    if parts[0] == "platform":
        return "platform/" + parts[1]
    return parts[0]


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".") / "src"
    rank = {d: i for i, names in enumerate(CORE_LAYERS) for d in names}
    problems = []
    edges = {}

    def resolve(name: str):
        for base in (root / "core", root):
            path = base / name
            if path.is_file():
                return path.relative_to(root)
        return None

    for path in sorted(root.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        rel = pathlib.PurePosixPath(path.relative_to(root).as_posix())
        area = area_of(rel)
        module = rel.with_suffix("")
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            target = resolve(m.group(1))
            if target is None:
                continue   # generated files (build/generated) and the like
            target = pathlib.PurePosixPath(target.as_posix())
            target_area = area_of(target)
            where = f"src/{rel}:{number}: {line.strip()}"
            if target.with_suffix("") not in (module, AGGREGATE):
                edges.setdefault(module, set()).add(target.with_suffix(""))
            if area.startswith("core/"):
                layer = area[5:]
                if not target_area.startswith("core/"):
                    problems.append(f"{where}  (the program includes nothing outside core)")
                    continue
                other = target_area[5:]
                if rank[other] > rank[layer] or (rank[other] == rank[layer] and other != layer):
                    problems.append(f"{where}  ({other} is not below {layer})")
                continue
            if area == "platform/dos" and str(target) == "core/hw/platform.h":
                continue
            allowed = ALLOWED[area]
            if target_area.startswith("core/"):
                target_area = "core"
            if target_area not in allowed and target_area != area:
                problems.append(f"{where}  ({area} does not include {target_area})")

    # Loops between modules: a module that includes, through others, one that includes it.
    state = {}
    stack = []

    def visit(module):
        state[module] = 1
        stack.append(module)
        for target in sorted(edges.get(module, ())):
            if state.get(target) == 1:
                loop = stack[stack.index(target):] + [target]
                problems.append("include loop: " + " -> ".join(f"src/{m}" for m in loop))
            elif target not in state:
                visit(target)
        stack.pop()
        state[module] = 2

    sys.setrecursionlimit(10000)
    for module in sorted(edges):
        if module not in state:
            visit(module)

    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
