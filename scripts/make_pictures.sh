#!/bin/sh
# Builds the README's pictures into docs/ from scripted runs on throwaway machines:
#   docs/main_menu.png       the interactive start's main menu (MONITOR page)
#   docs/centering.png       the centering utility's test pattern, 640x480x256, as the monitor places it
#   docs/graphics_mode.png   800x600 with 16M colours, the frame as the board holds it
# Usage: scripts/make_pictures.sh [BUILD_DIR]   (default: build)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
ogxmode=$build/ogxmode
ogxsim=$build/ogxsim
for b in "$ogxmode" "$ogxsim"; do
    [ -x "$b" ] || { echo "make_pictures: $b is missing; build first (cmake --build $build)" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$root/docs"

# A fresh machine whose first start has been saved.
fresh() {
    OGXMODE_MACHINE=$work/$1
    export OGXMODE_MACHINE
    "$ogxsim" init >/dev/null
    printf '\r' | "$ogxmode" TELL >/dev/null
}

# Keys are PC console bytes: an extended key is 00h and its scan code (Right 4Dh "M", Down 50h "P").
# The runs end when the keys do, and the machine is stored as it stands (OGXMODE_KEEP_SCREEN).

# The main menu on its MONITOR page.
fresh menu
printf '\000M' | OGXMODE_KEEP_SCREEN=1 "$ogxmode" >/dev/null 2>&1 || true
"$ogxsim" screen --png "$root/docs/main_menu.png"

# The centering utility: MONITOR page, its last line (C U S T O M), 640x480x256, Enter on the first
# timing: the test pattern, waiting for the arrow keys.
fresh centering
{
    printf '\000M'
    i=0
    while [ $i -lt 28 ]; do printf '\000P'; i=$((i + 1)); done
    printf '\r\000M\r\r'
} | OGXMODE_KEEP_SCREEN=1 "$ogxmode" >/dev/null 2>&1 || true
"$ogxsim" screen --png "$root/docs/centering.png" --monitor

# A graphics mode with 16M colours and the program's test pattern.
fresh graphics
"$ogxsim" pattern 800x600x16M >/dev/null
"$ogxsim" screen --png "$root/docs/graphics_mode.png"

ls -l "$root/docs/main_menu.png" "$root/docs/centering.png" "$root/docs/graphics_mode.png"
