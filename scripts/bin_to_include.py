#!/usr/bin/env python3
"""Writes a binary file's bytes as a C++ initializer list (hex bytes separated by commas).

usage: bin_to_include.py INPUT OUTPUT [EXACT_SIZE]
With EXACT_SIZE the input must hold exactly that many bytes.
"""
import sys


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    data = open(sys.argv[1], "rb").read()
    if len(sys.argv) == 4 and len(data) != int(sys.argv[3], 0):
        sys.exit("%s: %d bytes, expected %s" % (sys.argv[1], len(data), sys.argv[3]))
    lines = []
    for i in range(0, len(data), 16):
        lines.append(" ".join("0x%02X," % b for b in data[i:i + 16]))
    text = "// Generated from %s; do not edit.\n%s\n" % (sys.argv[1].rsplit("/", 1)[-1], "\n".join(lines))
    tmp = sys.argv[2] + ".tmp"
    with open(tmp, "w") as f:
        f.write(text)
    import os
    os.replace(tmp, sys.argv[2])


if __name__ == "__main__":
    main()
