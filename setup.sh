#!/usr/bin/env bash
# One-step set-up for a fresh Debian machine.
#   ./setup.sh run    install what is missing, build, and start ogxmode on the default machine
#   ./setup.sh test   install what is missing, build, and run every test: the normal build, then
#                     the sanitizer build (./setup.sh sanitize); with CI=true or OGX_FUZZ_SECONDS=N
#                     also every fuzz target for 60 (or N) seconds (fuzz/run.sh)
#   ./setup.sh sanitize   the whole test suite built with clang, AddressSanitizer and
#                     UndefinedBehaviorSanitizer, in build-sanitize (with the fuzz targets)
set -euo pipefail
cd "$(dirname "$0")"

packages=(cmake g++ g++-multilib make pkg-config python3 libncurses-dev libpng-dev libgtest-dev
          libbenchmark-dev console-setup-linux tmux hyperfine nasm binutils dosbox libx86emu-dev
          libchafa-dev libglib2.0-dev clang libclang-rt-14-dev mtools dosfstools edid-decode)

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

# The sanitizer build: clang, ASan and UBSan (every UBSan finding ends the process), and the
# libFuzzer targets of fuzz/. The real-mode compile check is the normal build's.
sanitize_build() {
    local flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
    flags+=" -fsanitize-ignorelist=$PWD/scripts/sanitizer_ignore.txt"
    cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
        -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
        -DOGX_M16_CHECK=OFF -DOGX_FUZZ=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=TRUE >/dev/null
    cmake --build build-sanitize -j"$(nproc)"
}

sanitize_test() {
    sanitize_build
    (
        cd build-sanitize
        export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1"
        export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
        export LSAN_OPTIONS="suppressions=$PWD/../scripts/lsan_suppressions.txt"
        ctest --output-on-failure -j"$(nproc)" --timeout 600
    )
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
        (cd build && ctest --output-on-failure -j"$(nproc)" --timeout 300)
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
