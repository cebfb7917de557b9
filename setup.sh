#!/usr/bin/env bash
# One-step set-up for a fresh Debian machine.
#   ./setup.sh run    install what is missing, build, and start ogxmode on the default machine
#   ./setup.sh test   install what is missing, build, and run every test: the normal build, then
#                     the sanitizer build (./setup.sh sanitize); with CI=true or OGX_FUZZ_SECONDS=N
#                     also every fuzz target for 60 (or N) seconds (fuzz/run.sh)
#   ./setup.sh sanitize   the whole test suite built with clang, AddressSanitizer and
#                     UndefinedBehaviorSanitizer, in build-sanitize (with the fuzz targets)
# The build configurations are the presets of CMakePresets.json (default, sanitize, bench, ninja);
# with CI=true every compiler warning is an error.
set -euo pipefail
cd "$(dirname "$0")"

packages=(cmake g++ g++-multilib make pkg-config python3 libncurses-dev libpng-dev libgtest-dev
          libbenchmark-dev console-setup-linux tmux hyperfine nasm binutils dosbox libx86emu-dev
          libchafa-dev libglib2.0-dev clang libclang-rt-dev ninja-build mtools dosfstools edid-decode)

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
    cmake --preset default >/dev/null
    cmake --build --preset default -j"$(nproc)"
}

# The sanitizer build: clang, ASan and UBSan (every UBSan finding ends the process), and the
# libFuzzer targets of fuzz/. The real-mode compile check is the normal build's.
sanitize_build() {
    cmake --preset sanitize >/dev/null
    cmake --build --preset sanitize -j"$(nproc)"
}

sanitize_test() {
    sanitize_build
    ctest --preset sanitize -j"$(nproc)"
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
        ctest --preset default -j"$(nproc)"
        sanitize_test
        if [ -n "${OGX_FUZZ_SECONDS:-}" ] || [ "${CI:-}" = "true" ]; then
            fuzz/run.sh "${OGX_FUZZ_SECONDS:-60}" build-sanitize
        fi
        ;;
    sanitize)
        install_missing
        sanitize_test
        ;;
    *)
        echo "usage: $0 run [WORDS...] | test | sanitize" >&2
        exit 2
        ;;
esac
