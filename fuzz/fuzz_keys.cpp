// The terminal key decoder: bytes as a terminal sends them (characters, UTF-8, escape sequences of
// cursor and function keys, broken sequences) read through the terminal view as a run reads
// them, each key turned into the PC console bytes the program receives. The first input byte
// picks the terminal type.
//
// Every key gives at most two bytes; two bytes are always 00h and a scan code; a character of
// 7-bit ASCII gives itself (Ctrl-@ aside, which is 00h 03h; DEL is Backspace).
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <curses.h>
#include <memory>

#include "term/keymap.h"
#include "term/view.h"

namespace {

const char* const TYPES[] = {"xterm-256color", "xterm", "linux", "screen", "vt100"};
constexpr size_t TYPE_COUNT = sizeof TYPES / sizeof TYPES[0];

[[noreturn]] void fail(const char* what, int code, bool function_key) {
    fprintf(stderr, "%s (code %d, function key %d)\n", what, code, function_key ? 1 : 0);
    std::abort();
}

void check_key(int code, bool function_key) {
    uint8_t out[2] = {0xEE, 0xEE};
    const int n = term::console_bytes(code, function_key, out);
    if (n < 0 || n > 2) fail("a key gave a byte count out of range", code, function_key);
    if (n == 2 && out[0] != 0x00) fail("a two-byte key does not start with 00h", code, function_key);
    if (n == 2 && out[1] == 0x00) fail("an extended key has scan code 00h", code, function_key);
    if (!function_key && code > 0 && code < 0x80) {
        const int expected = code == 0x7F ? 0x08 : code;
        if (n != 1 || out[0] != expected) fail("an ASCII character did not come through as itself", code, function_key);
    }
}

// One view for each terminal type, reading from a pipe that the target fills.
struct Reader {
    int pipe_fds[2] = {-1, -1};
    FILE* in = nullptr;
    FILE* out = nullptr;
    std::unique_ptr<term::TerminalView> view;

    explicit Reader(const char* type) {
        if (pipe(pipe_fds) != 0) std::abort();
        fcntl(pipe_fds[1], F_SETFL, O_NONBLOCK);
        in = fdopen(pipe_fds[0], "r");
        out = fopen("/dev/null", "w");
        view = std::make_unique<term::TerminalView>(out, in, type);
        set_escdelay(1);   // the whole input is in the pipe: a sequence never arrives late
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::unique_ptr<Reader> readers[TYPE_COUNT];
    if (size == 0) return 0;
    if (size > 4096) return 0;   // the pipe holds it all
    std::unique_ptr<Reader>& reader = readers[data[0] % TYPE_COUNT];
    if (!reader) reader = std::make_unique<Reader>(TYPES[data[0] % TYPE_COUNT]);

    if (write(reader->pipe_fds[1], data + 1, size - 1) != static_cast<ssize_t>(size - 1)) std::abort();
    int code = 0;
    bool function_key = false;
    size_t keys = 0;
    // Until the pipe is empty: a byte the decoder refuses (a broken UTF-8 sequence) reads as no key.
    for (int refused = 0;;) {
        if (reader->view->read_key(0, code, function_key)) {
            check_key(code, function_key);
            if (++keys > size + 64) fail("the decoder does not stop giving keys", code, function_key);
            continue;
        }
        int pending = 0;
        if (ioctl(reader->pipe_fds[0], FIONREAD, &pending) != 0 || pending == 0) break;
        if (++refused > static_cast<int>(size) + 64) fail("the decoder stops reading its input", 0, false);
    }
    return 0;
}
