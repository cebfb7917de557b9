#!/usr/bin/env bash
# Checks that the code of the linked DOS program holds no instruction a 386 lacks.
#   check_386.sh OGXMODE.elf
# The code segment is disassembled as real-mode code (objdump -m i8086, which decodes the operand
# and address size prefixes of the -m16 code).
set -euo pipefail
elf="$1"
listing=$(objdump -d -m i8086 -j .text "$elf")
pattern='\b(cmov[a-z]*|bswap|cmpxchg[a-z0-9]*|xadd|rdtsc[a-z]*|cpuid|rdmsr|wrmsr|rdpmc|invd|wbinvd|invlpg|sysenter|sysexit|syscall|sysret|fcomi[a-z]*|fucomi[a-z]*|fcmov[a-z]*|popcnt|lzcnt|tzcnt|movbe|ud2|rsm|[a-z]*xmm[0-9]*|%mm[0-7])\b'
if bad=$(grep -E "$pattern" <<<"$listing"); then
    echo "$elf: instructions a 386 does not have:" >&2
    head -20 <<<"$bad" >&2
    exit 1
fi
count=$(grep -cE '^ +[0-9a-f]+:' <<<"$listing" || true)
if [ "$count" -lt 100 ]; then
    echo "$elf: the code disassembles to only $count instructions" >&2
    exit 1
fi
