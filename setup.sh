#!/usr/bin/env bash
# One-step set-up for a fresh Debian machine.
#   ./setup.sh run    install what is missing, build, and start ogxmode on the default machine
#   ./setup.sh test   install what is missing, build, and run every test
set -euo pipefail
cd "$(dirname "$0")"

packages=(cmake g++ g++-multilib make pkg-config python3 libncurses-dev libpng-dev libgtest-dev
          libbenchmark-dev console-setup-linux tmux hyperfine nasm binutils dosbox libx86emu-dev
          libchafa-dev libglib2.0-dev clang libclang-rt-14-dev)

install_missing() {
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        local sudo=""
        [ "$(id -u)" -eq 0 ] || sudo="sudo"
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

build() {
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build -j"$(nproc)"
}

case "${1:-}" in
    run)
        install_missing
        build
        shift
        exec ./build/ogxmode "$@"
        ;;
    test)
        install_missing
        build
        cd build
        ctest --output-on-failure -j"$(nproc)" --timeout 300
        ;;
    *)
        echo "usage: $0 run [WORDS...] | test" >&2
        exit 2
        ;;
esac
