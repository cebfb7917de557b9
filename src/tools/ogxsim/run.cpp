// ogxsim run: a DOS program from drive C: on the simulated PC's CPU, the terminal its console.
#include "tools/ogxsim/commands.h"

#include <cstdio>
#include <exception>
#include <string>

#include "platform/host/host_link.h"
#include "platform/host/platform_host.h"
#include "sim/dos/dos.h"
#include "sim/machine/cpu.h"
#include "sim/machine/machine.h"
#include "sim/store/store.h"
#include "term/signals.h"

namespace tools {
namespace {

// Exit codes of a run that the program did not choose.
constexpr int EXIT_CANNOT_RUN = 2;        // the machine or the program file cannot be used
constexpr int EXIT_INPUT_ENDED = 3;       // scripted input ended while the program waited for a key
constexpr int EXIT_BROKEN_OFF = 4;        // the CPU stopped the program (a fault, Ctrl-C) or another failure

const char* dos_error_text(int code) {
    switch (code) {
        case sim::DOS_E_FILE_NOT_FOUND: return "file not found";
        case sim::DOS_E_PATH_NOT_FOUND: return "path not found";
        case sim::DOS_E_ACCESS_DENIED: return "access denied";
        case sim::DOS_E_NO_MEMORY: return "not enough memory";
        case sim::DOS_E_INVALID_FORMAT: return "invalid program file format";
        default: return "cannot be run";
    }
}

}  // namespace

int cmd_run(const Parsed& p) {
    term::install_signal_handlers("ogxsim run");
    sim::MachineDir dir(p.machine);
    sim::Machine machine;
    load_existing(dir, machine);
    std::string limit_error;
    if (!host::bound_unattended_run(machine, p.has("--cpu-limit") ? p.options.at("--cpu-limit").c_str() : nullptr,
                                    limit_error))
        throw UsageError(limit_error);
    const std::string program = p.words[0];
    std::string tail;
    for (size_t i = 1; i < p.words.size(); ++i) tail += " " + p.words[i];

    host::ConsoleLink link(machine);
    machine.host = &link;
    host::bind(&machine);
    struct Unbind {
        sim::Machine& m;
        ~Unbind() {
            m.host = nullptr;
            host::bind(nullptr);
        }
    } unbind{machine};

    int code = 0;
    try {
        sim::dos_release_program(machine);   // the host program is not running: COMMAND.COM is
        code = machine.exec_program(program, tail);
    } catch (const sim::KeySourceEnded&) {
        link.finish();
        fprintf(stderr, "ogxsim run: end of input while waiting for a key; the machine state is not saved\n");
        return EXIT_INPUT_ENDED;
    } catch (const sim::CpuTimeUp& e) {
        link.finish();
        fprintf(stderr, "ogxsim run: %s: %s; the machine state is not saved\n", program.c_str(), e.what());
        return EXIT_BROKEN_OFF;
    } catch (const sim::CpuFault& e) {
        link.finish();
        fprintf(stderr, "ogxsim run: %s: %s; the machine state is not saved. %s\n", program.c_str(), e.what(),
                REBOOT_HINT);
        return EXIT_BROKEN_OFF;
    } catch (const sim::ProgramTerminated&) {
        link.finish();
        fprintf(stderr, "ogxsim run: the program ended outside its run; the machine state is not saved\n");
        return EXIT_BROKEN_OFF;
    } catch (const sim::StoreError&) {
        throw;
    } catch (const std::exception& e) {
        link.finish();
        fprintf(stderr, "ogxsim run: %s; the machine state is not saved\n", e.what());
        return EXIT_BROKEN_OFF;
    }
    link.finish();
    if (code < 0) {
        fprintf(stderr, "ogxsim run: %s: %s (DOS error %d)\n", program.c_str(), dos_error_text(-code), -code);
        return EXIT_CANNOT_RUN;
    }
    hold_ending_signals();
    machine.host = nullptr;
    dir.save(machine);
    return code;
}

}  // namespace tools
