// Signal handlers that restore the terminal before the process ends.
#include "term/signals.h"

#include <curses.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace term {
namespace {

// What the handler needs, prepared outside it: a handler may be called in the middle of ncurses
// (a crash, a signal during a refresh), so it calls nothing of ncurses and nothing that allocates
// or locks, only write() and tcsetattr().
volatile sig_atomic_t g_screen_active = 0;
char g_message[128] = "interrupted; the machine state is not saved\n";
size_t g_message_length = 0;
// The terminal's mode before the view took it (the shell's mode), where standard input is one.
struct termios g_shell_mode;
volatile sig_atomic_t g_have_shell_mode = 0;
// The terminal's own sequences that undo the view: attributes off, cursor shown, keypad off,
// alternate screen left.
char g_restore[256];
size_t g_restore_length = 0;

void append_capability(const char* name) {
    const char* value = tigetstr(name);
    if (!value || value == reinterpret_cast<const char*>(-1)) return;
    const size_t n = strlen(value);
    if (g_restore_length + n >= sizeof g_restore) return;
    memcpy(g_restore + g_restore_length, value, n);
    g_restore_length += n;
}

void write_all(int fd, const char* data, size_t length) {
    while (length > 0) {
        const ssize_t n = write(fd, data, length);
        if (n <= 0) return;
        data += n;
        length -= static_cast<size_t>(n);
    }
}

void on_signal(int sig) {
    if (g_screen_active) {
        g_screen_active = 0;
        write_all(STDOUT_FILENO, g_restore, g_restore_length);
        if (g_have_shell_mode) tcsetattr(STDIN_FILENO, TCSANOW, &g_shell_mode);
    }
    if (sig == SIGINT || sig == SIGTERM || sig == SIGHUP || sig == SIGQUIT)
        write_all(STDERR_FILENO, g_message, g_message_length);
    // The handler was reset on entry: raising again ends the process by this signal.
    raise(sig);
}

}  // namespace

void install_signal_handlers(const char* name) {
    snprintf(g_message, sizeof g_message, "%.40s: interrupted; the machine state is not saved\n", name);
    g_message_length = strlen(g_message);
    if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &g_shell_mode) == 0) g_have_shell_mode = 1;
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE})
        sigaction(sig, &action, nullptr);
}

void note_screen_active(bool active) {
    if (active && !g_screen_active) {
        // The sequences of the terminal ncurses holds now.
        g_restore_length = 0;
        for (const char* name : {"sgr0", "cnorm", "rmkx", "rmcup"}) append_capability(name);
        if (g_restore_length + 2 < sizeof g_restore) {
            memcpy(g_restore + g_restore_length, "\r\n", 2);
            g_restore_length += 2;
        }
    }
    g_screen_active = active ? 1 : 0;
}

}  // namespace term
