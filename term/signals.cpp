// Signal handlers that restore the terminal before the process ends.
#include "term/signals.h"

#include <curses.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace term {
namespace {

volatile sig_atomic_t g_screen_active = 0;
char g_message[128] = "interrupted; the machine state is not saved\n";

void on_signal(int sig) {
    if (g_screen_active) {
        g_screen_active = 0;
        endwin();
    }
    if (sig == SIGINT || sig == SIGTERM || sig == SIGHUP || sig == SIGQUIT) {
        ssize_t ignored = write(STDERR_FILENO, g_message, strlen(g_message));
        (void)ignored;
    }
    // The handler was reset on entry: raising again ends the process by this signal.
    raise(sig);
}

}  // namespace

void install_signal_handlers(const char* name) {
    snprintf(g_message, sizeof g_message, "%.40s: interrupted; the machine state is not saved\n", name);
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE})
        sigaction(sig, &action, nullptr);
}

void note_screen_active(bool active) { g_screen_active = active ? 1 : 0; }

}  // namespace term
