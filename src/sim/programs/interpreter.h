// The command interpreter behind C:\COMMAND.COM, shared by its files in sim/programs:
// interpreter.cpp (command lines, redirections, pipes, programs), internal_commands.cpp (CLS, SET,
// PATH, PROMPT, TYPE, MEM, MORE, ECHO, CD), dir.cpp, copy.cpp, file_commands.cpp (REN, DEL, MD, RD)
// and command_prompt.cpp (the prompt and its line editing); wildcards.h holds the DOS name patterns.
// Every file it touches is a DOS path on drive C:; no command text ever reaches a host shell.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/dos/drive.h"
#include "sim/machine/machine.h"

namespace sim::command {

std::string upper(std::string s);
std::string trim(const std::string& s);
bool is_delimiter(char c);
// Parameters of an internal command, split at the DOS delimiters.
std::vector<std::string> parameters(const std::string& rest);
// The same, with every switch ("/W") a parameter of its own even when written against a name.
std::vector<std::string> parameters_and_switches(const std::string& rest);
// A number with its thousands marked the DOS way: 1584 as "1,584".
std::string commas(uint64_t n);

// Where a command's standard output goes.
struct Sink {
    enum Kind { Console, File, Capture } kind = Console;
    DosFile file;          // File: the redirection target (NUL and CON included)
    std::string buffer;    // File and Capture: what the command wrote
};

struct CopyPlan;   // sim/programs/copy.cpp

class Interpreter {
public:
    explicit Interpreter(Machine& m) : m_(m) {}

    // Runs one command line; returns its status (0 done, 1 failed, or a program's exit code).
    int run_line(const std::string& line);
    // The prompt: reads and runs lines until EXIT; returns 0.
    int prompt_loop();

private:
    // ---- sim/programs/interpreter.cpp
    int error(const char* text);          // COMMAND.COM's own message, always on the console
    void emit(const std::string& s);      // the command's output, wherever it is redirected
    void console(const std::string& s);   // onto the console, whatever the redirection
    bool redirections(std::string& text, std::string& out_target, bool& append, std::string& in_target,
                      int& status);
    uint16_t open_output(const std::string& target, bool append, DosFile& file);
    void flush(Sink& sink);
    int run_stage(std::string text, const std::optional<std::string>& piped, std::string* capture);
    int execute(const std::string& text, const std::optional<std::string>& input);

    bool find_program(const std::string& word, std::string& found);
    int program(const std::string& word, const std::string& rest);
    int nested_interpreter(const std::string& rest);
    // A question answered by one key of the answers (upper case); the key is echoed.
    char ask(const std::string& question, const char* answers);

    // ---- sim/programs/internal_commands.cpp
    int cls();
    int set(const std::string& rest);
    bool set_variable(const std::string& name, const std::string& value);
    int path(const std::string& rest);
    int prompt(const std::string& rest);
    // The message for a DOS error code on a named file, as the commands show it.
    std::string file_error(uint16_t code, const std::string& name);
    bool one_parameter(const std::string& rest, std::string& name);
    int type(const std::string& rest);
    int mem();
    int more(const std::string& rest, const std::optional<std::string>& input);
    int echo(const std::string& rest, bool dot);
    int chdir(const std::string& rest);

    // ---- sim/programs/dir.cpp
    int dir(const std::string& rest);
    // Lines that the console shows a screenful at a time ("Press any key to continue").
    void emit_paged(const std::vector<std::string>& lines, const std::string& continuing);

    // ---- sim/programs/copy.cpp: the command, then its steps
    int copy(const std::string& rest);
    bool copy_arguments(const std::string& rest, CopyPlan& plan);
    void copy_sources(CopyPlan& plan);
    bool copy_destination(CopyPlan& plan);
    int copy_from_console(const CopyPlan& plan);
    int copy_joined(CopyPlan& plan);
    int copy_one_by_one(CopyPlan& plan);
    bool same_file(const std::string& a, const std::string& b);
    bool may_overwrite(CopyPlan& plan, const std::string& target);
    bool copy_stream(const std::string& target, const drive::ChunkSource& produce);
    int files_copied(int count);   // "n file(s) copied"; the command's status

    // ---- sim/programs/file_commands.cpp
    int ren(const std::string& rest);
    int del(const std::string& rest);
    int mkdir(const std::string& rest);
    int rmdir(const std::string& rest);

    // ---- sim/programs/command_prompt.cpp
    std::string expand_prompt(const std::string& text);
    // One line from the keys with the line editing keys; false when Ctrl-C cancelled it. With
    // end_of_file, Ctrl-Z and F6 type the end-of-file mark (COPY CON).
    bool read_line(std::string& line, bool end_of_file = false);

    Machine& m_;
    Sink console_;
    Sink* sink_ = &console_;
    bool interactive_ = false;     // lines come from the prompt: COPY asks before it overwrites
    bool echo_on_ = true;
    bool exit_requested_ = false;
    std::string template_;         // the last line entered, for F1, F3 and Right
    bool after_cr_ = false;        // the last key read was CR: an LF behind it is not a line
};

}  // namespace sim::command
