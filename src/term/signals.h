// Giving the terminal back on every way out: the ending signals and the crash signals.
#pragma once

namespace term {

// SIGINT, SIGTERM, SIGHUP, SIGQUIT: restore the terminal, say on standard error that the run was
// broken off (the machine is not saved) and end by the signal. SIGSEGV, SIGABRT, SIGBUS, SIGFPE:
// restore the terminal and let the signal take its course. `name` begins the message.
void install_signal_handlers(const char* name);

// Kept up to date by the view: whether ncurses holds the terminal at the moment.
void note_screen_active(bool active);

}  // namespace term
