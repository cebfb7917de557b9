// The command interpreter behind C:\COMMAND.COM: command lines the way COMMAND.COM reads them
// (redirections, pipes into MORE, the dispatch to internal commands, programs found in the current
// directory and along PATH), carried out on the simulated PC itself. The commands themselves are
// in sim/programs/internal_commands.cpp, dir.cpp, copy.cpp and file_commands.cpp, the prompt in
// sim/programs/command_prompt.cpp.
#include "sim/programs/interpreter.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "sim/dos/dos.h"
#include "sim/dos/drive.h"
#include "sim/machine/machine.h"

namespace sim::command {
namespace {

// A command line is split at each | into stages; run_stage takes a stage's redirections out, picks
// its input from a file or from the text the previous stage captured, and points sink_ at a
// capture buffer or a file while execute runs it. execute matches the command word against the
// internal commands and otherwise has program search the current directory and PATH for a .COM or
// .EXE and run it on the machine. Internal commands write through emit, which follows sink_, while
// error and ask write to the console. COMMAND.COM run as a program becomes a nested interpreter,
// limited to MAX_NESTING levels.
constexpr int MAX_NESTING = 8;
// Counts the nested interpreters now running, shared by every Interpreter object;
// nested_interpreter raises it and lowers it on every way out.
int nesting = 0;

}  // namespace

// Only ASCII a to z change; every other byte passes through.
std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// The separators DOS accepts between words; semicolon, comma and equals count as blanks.
bool is_delimiter(char c) { return c == ' ' || c == '\t' || c == ';' || c == ',' || c == '='; }

// The leading side drops blanks only, the trailing side also CR and LF.
std::string trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r' || s[b - 1] == '\n')) --b;
    return s.substr(a, b - a);
}

// Runs of delimiters separate the words and no empty word is kept: "A,,B" gives A and B.
std::vector<std::string> parameters(const std::string& rest) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < rest.size()) {
        while (i < rest.size() && is_delimiter(rest[i])) ++i;
        size_t start = i;
        while (i < rest.size() && !is_delimiter(rest[i])) ++i;
        if (i > start) out.push_back(rest.substr(start, i - start));
    }
    return out;
}

// A blank before each slash splits switches from what precedes them: "*.TXT/W/P" gives *.TXT, /W
// and /P.
std::vector<std::string> parameters_and_switches(const std::string& rest) {
    std::string spaced;
    for (char c : rest) {
        if (c == '/') spaced += ' ';
        spaced += c;
    }
    return parameters(spaced);
}

std::string commas(uint64_t n) {
    std::string digits = std::to_string(n), out;
    // A comma goes before every digit that has a multiple of three digits after it: for 1234567
    // before the 2 and the 5, giving 1,234,567.
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

int Interpreter::run_line(const std::string& line) {
    std::string text = trim(line);
    std::vector<std::string> stages;
    size_t at = 0;
    for (;;) {
        // Every | splits, with no quoting; the last piece runs to the end of the line.
        size_t bar = text.find('|', at);
        stages.push_back(trim(text.substr(at, bar == std::string::npos ? std::string::npos : bar - at)));
        if (bar == std::string::npos) break;
        at = bar + 1;
    }
    // An empty stage is an error only in a pipe; an empty line by itself runs as nothing with
    // status 0.
    if (stages.size() > 1 && std::any_of(stages.begin(), stages.end(),
                                         [](const std::string& s) { return s.empty(); }))
        return error("Syntax error");
    std::optional<std::string> piped;
    int status = 0;
    for (size_t i = 0; i < stages.size(); ++i) {
        bool last = i + 1 == stages.size();
        std::string captured;
        // Every stage but the last captures its output as the next one's input; a stage whose
        // output goes to a file passes on an empty string. The status is the last stage's.
        status = run_stage(stages[i], piped, last ? nullptr : &captured);
        piped = std::move(captured);
    }
    return status;
}

int Interpreter::error(const char* text) {
    // Goes to the console even while output is redirected, and returns 1 so callers can return it
    // as a status.
    console(std::string(text) + "\r\n");
    return 1;
}

void Interpreter::console(const std::string& s) { m_.console_write(s.data(), s.size(), false); }

void Interpreter::emit(const std::string& s) {
    // File sinks collect in the buffer too; flush writes them out once the command has finished.
    if (sink_->kind == Sink::Console)
        console(s);
    else
        sink_->buffer += s;
}

// Takes the redirections out of the stage; false (with the message shown) on a bad one.
bool Interpreter::redirections(std::string& text, std::string& out_target, bool& append,
                               std::string& in_target, int& status) {
    std::string rest;
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c != '>' && c != '<') {
            rest += c;
            ++i;
            continue;
        }
        bool output = c == '>';
        // The target, after any blanks, runs to the next delimiter or redirection sign; >> sets
        // append.
        bool twice = output && i + 1 < text.size() && text[i + 1] == '>';
        i += twice ? 2 : 1;
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        size_t start = i;
        while (i < text.size() && !is_delimiter(text[i]) && text[i] != '<' && text[i] != '>') ++i;
        std::string target = text.substr(start, i - start);
        if (target.empty()) {
            status = error("Syntax error");
            return false;
        }
        if (output) {
            out_target = target;
            append = twice;
        } else {
            in_target = target;
        }
        // The redirection leaves a blank behind, so DIR>OUT.TXT /W keeps DIR and /W apart; a later
        // redirection in the same direction replaces the earlier one.
        rest += ' ';
    }
    text = trim(rest);
    return true;
}

uint16_t Interpreter::open_output(const std::string& target, bool append, DosFile& file) {
    const std::string& cwd = m_.dos.cwd;
    // > goes to create_file; >> opens the file with mode 2 and creates it only when it is not
    // found.
    if (!append) return drive::create_file(m_.drive_c, cwd, target, 0, file);
    uint16_t e = drive::open_file(m_.drive_c, cwd, target, 2, file);
    if (e == DOS_E_FILE_NOT_FOUND) return drive::create_file(m_.drive_c, cwd, target, 0, file);
    if (e) return e;
    // Append behind the text, over a closing end-of-file mark.
    uint32_t position = 0;
    // For a nonempty file the last byte is checked: a 1Ah mark leaves the position one byte before
    // the end so the new text overwrites it, anything else puts the position back at the end.
    if (drive::file_seek(file, 2, 0, position) == 0 && position > 0) {
        char last = 0;
        uint16_t done = 0;
        drive::file_seek(file, 2, -1, position);
        if (drive::file_read(file, &last, 1, done) != 0 || done != 1 || last != 0x1A)
            drive::file_seek(file, 2, 0, position);
        else
            drive::file_seek(file, 2, -1, position);
    }
    return 0;
}

void Interpreter::flush(Sink& sink) {
    if (sink.kind != Sink::File) return;
    // A file target that is the console device shows the text on screen.
    if (sink.file.console) {
        console(sink.buffer);
        return;
    }
    size_t at = 0;
    while (at < sink.buffer.size()) {
        // file_write takes a 16-bit count, so the buffer goes out in pieces of at most FFF0h
        // bytes; an error or a write of nothing stops the loop.
        uint16_t count = static_cast<uint16_t>(std::min<size_t>(sink.buffer.size() - at, 0xFFF0));
        uint16_t done = 0;
        if (drive::file_write(sink.file, sink.buffer.data() + at, count, done) != 0 || done == 0) break;
        at += done;
    }
}

int Interpreter::run_stage(std::string text, const std::optional<std::string>& piped, std::string* capture) {
    std::string out_target, in_target;
    bool append = false;
    int status = 0;
    if (!redirections(text, out_target, append, in_target, status)) return status;
    std::optional<std::string> input = piped;
    // An input file replaces piped text; a missing one stops the stage before the command runs.
    if (!in_target.empty()) {
        std::string data;
        if (drive::read_all(m_.drive_c, m_.dos.cwd, in_target, data) != 0) return error("File not found");
        input = std::move(data);
    }
    // Without redirection or capture the command writes wherever the caller's sink goes.
    if (out_target.empty() && !capture) return execute(text, input);   // the caller's output
    Sink sink;
    if (!out_target.empty()) {
        if (open_output(out_target, append, sink.file) != 0) return error("File creation error");
        sink.kind = Sink::File;
    } else {
        sink.kind = Sink::Capture;
    }
    // sink_ is put back before rethrowing, so an exception never leaves it pointing at this stack
    // sink.
    Sink* outer = sink_;
    sink_ = &sink;
    try {
        status = execute(text, input);
    } catch (...) {
        sink_ = outer;
        throw;
    }
    sink_ = outer;
    flush(sink);
    // Only captured output is handed on; file output has already been written by flush.
    if (capture && sink.kind == Sink::Capture) *capture = std::move(sink.buffer);
    return status;
}

int Interpreter::execute(const std::string& text, const std::optional<std::string>& input) {
    if (text.empty()) return 0;
    size_t end = 0;
    while (end < text.size() && !is_delimiter(text[end]) && text[end] != '/') ++end;
    std::string word = text.substr(0, end);
    std::string rest = text.substr(end);
    std::string name = upper(word);
    // "ECHO." and "CD.." / "CD\", "MD\X", "DIR\DOS" run together with their argument.
    if (name.rfind("ECHO.", 0) == 0) return echo(word.substr(4), true);
    struct Joined { const char* name; int (Interpreter::*run)(const std::string&); };
    static const Joined joined[] = {{"CHDIR", &Interpreter::chdir}, {"CD", &Interpreter::chdir},
                                    {"MKDIR", &Interpreter::mkdir}, {"MD", &Interpreter::mkdir},
                                    {"RMDIR", &Interpreter::rmdir}, {"RD", &Interpreter::rmdir},
                                    {"DIR", &Interpreter::dir}};
    for (const Joined& j : joined) {
        size_t n = std::char_traits<char>::length(j.name);
        // A match needs the name to go on with a dot or a backslash; the rest is passed with a
        // blank in front and in its original case, as a separate word would be: CD.. calls chdir
        // with " ..".
        if (name.size() > n && name.compare(0, n, j.name) == 0 && (name[n] == '.' || name[n] == '\\'))
            return (this->*j.run)(" " + word.substr(n) + rest);
    }
    // A drive change: C: is accepted and does nothing, any other letter gives Invalid drive.
    if (word.size() == 2 && word[1] == ':') {
        if (name[0] == 'C') return 0;
        return error("Invalid drive");
    }
    if (name == "CLS") return cls();
    if (name == "SET") return set(rest);
    if (name == "TYPE") return type(rest);
    if (name == "MEM") return mem();
    if (name == "MORE") return more(rest, input);
    if (name == "DEL" || name == "ERASE") return del(rest);
    if (name == "ECHO") return echo(rest, false);
    if (name == "VER") {
        emit("\r\nDOS Version 6.22\r\n");
        return 0;
    }
    if (name == "CD" || name == "CHDIR") return chdir(rest);
    if (name == "DIR") return dir(rest);
    if (name == "COPY") return copy(rest);
    if (name == "REN" || name == "RENAME") return ren(rest);
    if (name == "MD" || name == "MKDIR") return mkdir(rest);
    if (name == "RD" || name == "RMDIR") return rmdir(rest);
    if (name == "PATH") return path(rest);
    if (name == "PROMPT") return prompt(rest);
    if (name == "EXIT") {
        exit_requested_ = true;
        return 0;
    }
    if (name == "REM") return 0;
    // Anything not internal is looked up as a program file.
    return program(word, rest);
}

char Interpreter::ask(const std::string& question, const char* answers) {
    console(question);
    for (;;) {
        // Keys are read until one in answers arrives, uppercased first; an extended key sends a
        // zero and a second byte, both discarded. The chosen letter is echoed.
        uint8_t key = console_read_byte(m_);
        if (key == 0) {   // an extended key answers nothing
            console_read_byte(m_);
            continue;
        }
        char c = upper(std::string(1, static_cast<char>(key)))[0];
        if (c && std::char_traits<char>::find(answers, std::char_traits<char>::length(answers), c)) {
            console(std::string(1, c) + "\r\n");
            return c;
        }
    }
}

// ---- Programs -------------------------------------------------------------------------------------

// Finds the program file the command word names: as given when it has a path, else in the
// current directory and then along PATH; without an extension as .COM, then .EXE. found is the
// file's full DOS path.
bool Interpreter::find_program(const std::string& word, std::string& found) {
    if (!drive::valid_names(word)) return false;
    std::vector<std::string> names;
    size_t slash = word.find_last_of("\\/:");
    std::string last = slash == std::string::npos ? word : word.substr(slash + 1);
    if (last.empty()) return false;
    // An explicit extension must be .COM or .EXE; without one, .COM is tried before .EXE in each
    // directory.
    if (last.find('.') != std::string::npos) {
        std::string extension = upper(last.substr(last.find('.')));
        if (extension != ".COM" && extension != ".EXE") return false;
        names.push_back(word);
    } else {
        names.push_back(word + ".COM");
        names.push_back(word + ".EXE");
    }
    // The empty entry stands for the current directory and is searched first; PATH is used only
    // when the word has no drive or directory. With PATH=C:\DOS and word FOO the order is FOO.COM,
    // FOO.EXE, C:\DOS\FOO.COM, C:\DOS\FOO.EXE.
    std::vector<std::string> dirs{""};
    if (slash == std::string::npos) {
        std::string path;
        if (m_.get_env("PATH", path)) {
            // parameters splits PATH at semicolons and other delimiters and drops empty entries,
            // so e.back() always has a character to read.
            for (const std::string& e : parameters(path)) dirs.push_back(e.back() == '\\' ? e : e + "\\");
        }
    }
    for (const std::string& dir : dirs) {
        for (const std::string& name : names) {
            drive::Resolved r;
            if (drive::resolve(m_.drive_c, m_.dos.cwd, dir + name, r) != 0) continue;
            // Directories, devices and special entries are never taken as programs.
            if (!r.exists || r.is_dir || r.special || r.device_nul || r.device_con) continue;
            found = "C:\\" + r.dos_path();
            return true;
        }
    }
    return false;
}

int Interpreter::program(const std::string& word, const std::string& rest) {
    std::string file;
    if (!find_program(word, file)) return error("Bad command or file name");
    std::string name = upper(file.substr(file.find_last_of('\\') + 1));
    // Starting COMMAND.COM runs a nested interpreter here instead of loading the file.
    if (name == "COMMAND.COM") return nested_interpreter(rest);

    // The program's output follows the redirection of the line; on the console it is the output
    // of a child of the interpreter (the screen shows it, the host need not leave the screen).
    auto outer = m_.redirect_program_output;
    // With a capture or file sink the program's output joins that sink's buffer; on the console it
    // goes to the screen and, when a host is attached, to the host as well.
    if (sink_->kind != Sink::Console) {
        Sink* sink = sink_;
        m_.redirect_program_output = [sink](const char* text, size_t length) { sink->buffer.append(text, length); };
    } else {
        Machine* m = &m_;
        m_.redirect_program_output = [m](const char* text, size_t length) {
            m->screen_write(text, length);
            if (m->host && length) m->host->console_output(text, length, false);
        };
    }
    int result;
    try {
        // The command tail is cut at 126 characters to fit the DOS program segment prefix; the
        // previous output hook is restored on both ways out.
        result = m_.exec_program(file, rest.substr(0, 126));
    } catch (...) {
        m_.redirect_program_output = outer;
        throw;
    }
    m_.redirect_program_output = outer;
    // A negative result is a negated DOS error code, mapped to COMMAND.COM's messages.
    if (result >= 0) return result;
    switch (-result) {
        case DOS_E_NO_MEMORY: return error("Program too big to fit in memory");
        case DOS_E_INVALID_FORMAT: return error("Error in EXE file");
        case DOS_E_ACCESS_DENIED: return error("Access denied");
        default: return error("Bad command or file name");
    }
}

int Interpreter::nested_interpreter(const std::string& rest) {
    std::string args = trim(rest);
    std::string switches = upper(args.substr(0, 2));
    // The limit covers all interpreters at once, since nesting is shared.
    if (nesting >= MAX_NESTING) return error("Out of memory");
    ++nesting;
    // Lowers the count when leaving, by return or by exception.
    struct Leave {
        ~Leave() { --nesting; }
    } leave;
    if (switches == "/C") {   // runs one command and returns; an EXIT in it ends only that
        bool exit_before = exit_requested_;
        // Only the first two characters are taken as the switch, in any case; the rest is the
        // command line, so /cdir runs DIR.
        int status = run_line(args.substr(2));
        exit_requested_ = exit_before;
        return status;
    }
    // Any other argument is ignored, and a fresh interpreter with its own state runs on the same
    // machine.
    Interpreter nested(m_);
    if (switches == "/K") nested.run_line(args.substr(2));   // runs one command, then prompts
    // A /K command that was EXIT ends the nested interpreter before it prompts.
    if (nested.exit_requested_) return 0;
    return nested.prompt_loop();
}

}  // namespace sim::command

namespace sim {

int Machine::run_command(const std::string& line) {
    // A new interpreter for each line, so its echo state and exit flag do not carry over from one
    // call to the next; the nesting count does.
    command::Interpreter interpreter(*this);
    return interpreter.run_line(line);
}

}  // namespace sim
