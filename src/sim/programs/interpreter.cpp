// The command interpreter behind C:\COMMAND.COM: command lines the way COMMAND.COM reads them
// (redirections, pipes into MORE, internal commands, programs found in the current directory
// and along PATH), carried out on the simulated PC itself. The file commands are in
// sim/programs/interpreter_files.cpp, the prompt in sim/programs/command_prompt.cpp.
#include "sim/programs/interpreter.h"

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "sim/dos/dos.h"
#include "sim/dos/drive.h"
#include "sim/machine/machine.h"

namespace sim::command {
namespace {

constexpr int MAX_NESTING = 8;
int nesting = 0;

}  // namespace

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

bool is_delimiter(char c) { return c == ' ' || c == '\t' || c == ';' || c == ',' || c == '='; }

std::string trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r' || s[b - 1] == '\n')) --b;
    return s.substr(a, b - a);
}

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

std::vector<std::string> parameters_and_switches(const std::string& rest) {
    std::string spaced;
    for (char c : rest) {
        if (c == '/') spaced += ' ';
        spaced += c;
    }
    return parameters(spaced);
}

int Interpreter::run_line(const std::string& line) {
    std::string text = trim(line);
    std::vector<std::string> stages;
    size_t at = 0;
    for (;;) {
        size_t bar = text.find('|', at);
        stages.push_back(trim(text.substr(at, bar == std::string::npos ? std::string::npos : bar - at)));
        if (bar == std::string::npos) break;
        at = bar + 1;
    }
    if (stages.size() > 1 && std::any_of(stages.begin(), stages.end(),
                                         [](const std::string& s) { return s.empty(); }))
        return error("Syntax error");
    std::optional<std::string> piped;
    int status = 0;
    for (size_t i = 0; i < stages.size(); ++i) {
        bool last = i + 1 == stages.size();
        std::string captured;
        status = run_stage(stages[i], piped, last ? nullptr : &captured);
        piped = std::move(captured);
    }
    return status;
}

int Interpreter::error(const char* text) {
    console(std::string(text) + "\r\n");
    return 1;
}

void Interpreter::console(const std::string& s) { m_.console_write(s.data(), s.size(), false); }

void Interpreter::emit(const std::string& s) {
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
        rest += ' ';
    }
    text = trim(rest);
    return true;
}

uint16_t Interpreter::open_output(const std::string& target, bool append, DosFile& file) {
    const std::string& cwd = m_.dos.cwd;
    if (!append) return drive::create_file(m_.drive_c, cwd, target, 0, file);
    uint16_t e = drive::open_file(m_.drive_c, cwd, target, 2, file);
    if (e == DOS_E_FILE_NOT_FOUND) return drive::create_file(m_.drive_c, cwd, target, 0, file);
    if (e) return e;
    // Append behind the text, over a closing end-of-file mark.
    uint32_t position = 0;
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
    if (sink.file.console) {
        console(sink.buffer);
        return;
    }
    size_t at = 0;
    while (at < sink.buffer.size()) {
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
    if (!in_target.empty()) {
        std::string data;
        if (drive::read_all(m_.drive_c, m_.dos.cwd, in_target, data) != 0) return error("File not found");
        input = std::move(data);
    }
    if (out_target.empty() && !capture) return execute(text, input);   // the caller's output
    Sink sink;
    if (!out_target.empty()) {
        if (open_output(out_target, append, sink.file) != 0) return error("File creation error");
        sink.kind = Sink::File;
    } else {
        sink.kind = Sink::Capture;
    }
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
        if (name.size() > n && name.compare(0, n, j.name) == 0 && (name[n] == '.' || name[n] == '\\'))
            return (this->*j.run)(" " + word.substr(n) + rest);
    }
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
    return program(word, rest);
}

// ---- Internal commands ----------------------------------------------------------------------------

int Interpreter::cls() {
    uint16_t columns = m_.read16(0x0040, 0x004A);
    uint8_t rows = m_.read8(0x0040, 0x0084);
    if (columns == 0) columns = 80;
    if (rows == 0) rows = 24;
    Regs r;
    r.ax = 0x0600;
    r.bx = 0x0700;
    r.cx = 0;
    r.dx = static_cast<uint16_t>((rows << 8) | ((columns - 1) & 0xFF));
    m_.int10(r);
    Regs c;
    c.ax = 0x0200;
    c.bx = static_cast<uint16_t>(m_.read8(0x0040, 0x0062) << 8);
    c.dx = 0;
    m_.int10(c);
    return 0;
}

// Sets (or with an empty value removes) a variable of the master environment; false with the
// message shown when the environment has no room for it.
bool Interpreter::set_variable(const std::string& name, const std::string& value) {
    Dos& d = m_.dos;
    auto env = d.env;
    auto it = std::find_if(env.begin(), env.end(), [&](const auto& e) { return e.first == name; });
    if (value.empty()) {
        if (it != env.end()) env.erase(it);
    } else if (it != env.end()) {
        it->second = value;
    } else {
        env.emplace_back(name, value);
    }
    size_t bytes = 1;
    for (const auto& [n, v] : env) bytes += n.size() + v.size() + 2;
    if (bytes > dos_environment_capacity()) {
        emit("Out of environment space\r\n");
        return false;
    }
    d.env = std::move(env);
    dos_store_environment(m_);
    return true;
}

int Interpreter::set(const std::string& rest) {
    std::string arg = rest;
    size_t a = 0;
    while (a < arg.size() && (arg[a] == ' ' || arg[a] == '\t')) ++a;
    arg = arg.substr(a);
    while (!arg.empty() && (arg.back() == '\r' || arg.back() == '\n')) arg.pop_back();
    if (trim(arg).empty()) {
        for (const auto& [n, v] : m_.dos.env) emit(n + "=" + v + "\r\n");
        return 0;
    }
    size_t eq = arg.find('=');
    std::string name = upper(trim(arg.substr(0, eq)));
    if (eq == std::string::npos || name.empty()) {
        emit("Syntax error\r\n");
        return 1;
    }
    return set_variable(name, arg.substr(eq + 1)) ? 0 : 1;
}

int Interpreter::path(const std::string& rest) {
    size_t a = 0;
    while (a < rest.size() && is_delimiter(rest[a]) && rest[a] != ';') ++a;
    std::string value = trim(rest.substr(a));
    if (value.empty()) {
        std::string current;
        emit(m_.get_env("PATH", current) ? "PATH=" + current + "\r\n" : std::string("No Path\r\n"));
        return 0;
    }
    if (value == ";") return set_variable("PATH", "") ? 0 : 1;
    return set_variable("PATH", upper(value)) ? 0 : 1;
}

int Interpreter::prompt(const std::string& rest) {
    size_t a = 0;
    while (a < rest.size() && is_delimiter(rest[a])) ++a;
    std::string value = rest.substr(a);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
    return set_variable("PROMPT", value) ? 0 : 1;
}

std::string Interpreter::file_error(uint16_t code, const std::string& name) {
    std::string plain = name;   // wildcards are the commands' business, not the name's fault
    for (char& c : plain)
        if (c == '*' || c == '?') c = 'X';
    if (!drive::valid_names(plain)) return "Invalid filename - " + name;
    switch (code) {
        case DOS_E_FILE_NOT_FOUND: return "File not found - " + name;
        case DOS_E_PATH_NOT_FOUND: return "Path not found - " + name;
        case DOS_E_INVALID_DRIVE: return "Invalid drive";
        case DOS_E_DISK_FULL: return "Insufficient disk space";
        default: return "Access denied - " + name;
    }
}

bool Interpreter::one_parameter(const std::string& rest, std::string& name) {
    std::vector<std::string> p = parameters(rest);
    if (p.empty()) {
        emit("Required parameter missing\r\n");
        return false;
    }
    if (p.size() > 1) {
        emit("Too many parameters - " + p[1] + "\r\n");
        return false;
    }
    name = p[0];
    return true;
}

int Interpreter::type(const std::string& rest) {
    std::string name;
    if (!one_parameter(rest, name)) return 1;
    // Chunk by chunk up to the end-of-file mark: a file of any size in little memory.
    const uint16_t e = drive::read_chunks(m_.drive_c, m_.dos.cwd, name, [&](const char* p, size_t n) {
        const char* eof = static_cast<const char*>(std::memchr(p, '\x1A', n));
        emit(std::string(p, eof ? static_cast<size_t>(eof - p) : n));
        return eof == nullptr;
    });
    if (e) {
        emit(file_error(e, name) + "\r\n");
        return 1;
    }
    return 0;
}

int Interpreter::mem() {
    std::vector<ArenaBlock> blocks;
    if (!arena_walk(m_, blocks)) {
        emit("Memory allocation error\r\n");
        return 1;
    }
    uint32_t total = static_cast<uint32_t>(DOS_MEMORY_TOP) * 16, free = 0, largest = 0;
    for (const ArenaBlock& b : blocks) {
        if (b.owner != 0) continue;
        free += b.size * 16u;
        largest = std::max(largest, b.size * 16u);
    }
    char text[256];
    std::snprintf(text, sizeof text,
                  "\r\n%10u bytes total conventional memory\r\n%10u bytes used\r\n"
                  "%10u bytes free\r\n%10u largest executable program size\r\n",
                  total, total - free, free, largest);
    emit(text);
    // The blocks that programs hold, with the owner's name from the block header (as MEM /C names
    // them): a program kept resident shows up here.
    emit("\r\nSegment  Size        Owner\r\n-------  ----------  --------\r\n");
    for (const ArenaBlock& b : blocks) {
        if (b.owner == 0 || b.owner == DOS_OWNER_SYSTEM) continue;
        std::string name;
        for (uint16_t i = 8; i < 16; ++i) {
            char c = static_cast<char>(m_.read8(b.mcb, i));
            if (c == 0) break;
            name += (c >= 0x20 && c < 0x7F) ? c : '?';
        }
        std::string size = std::to_string(b.size * 16u);   // 1584 as "1,584"
        for (size_t at = size.size(); at > 3; at -= 3) size.insert(at - 3, ",");
        std::snprintf(text, sizeof text, " %04X    %10s  %s\r\n", static_cast<unsigned>(b.mcb + 1), size.c_str(),
                      name.c_str());
        emit(text);
    }
    return 0;
}

int Interpreter::more(const std::string& rest, const std::optional<std::string>& input) {
    std::string data;
    std::vector<std::string> p = parameters(rest);
    if (!p.empty()) {
        if (uint16_t e = drive::read_all(m_.drive_c, m_.dos.cwd, p[0], data)) {
            emit(file_error(e, p[0]) + "\r\n");
            return 1;
        }
    } else if (input) {
        data = *input;
    }
    size_t eof = data.find('\x1A');
    if (eof != std::string::npos) data.resize(eof);
    if (sink_->kind != Sink::Console) {   // nobody to page for
        emit(data);
        return 0;
    }
    uint16_t columns = m_.read16(0x0040, 0x004A);
    int rows = m_.read8(0x0040, 0x0084);
    if (columns == 0) columns = 80;
    if (rows == 0) rows = 24;
    int lines = 0, column = 0;
    std::string pending;
    for (size_t i = 0; i < data.size(); ++i) {
        char c = data[i];
        pending += c;
        bool line_done = false;
        if (c == '\n') {
            line_done = true;
            column = 0;
        } else if (c == '\r') {
            column = 0;
        } else if (++column == columns) {
            line_done = true;
            column = 0;
        }
        if (line_done && ++lines == rows && i + 1 < data.size()) {
            emit(pending);
            pending.clear();
            emit("-- More --");
            if (console_read_byte(m_) == 0) console_read_byte(m_);
            emit("\r\n");
            lines = 0;
        }
    }
    emit(pending);
    return 0;
}

int Interpreter::echo(const std::string& rest, bool dot) {
    std::string text = rest;
    if (!dot && !text.empty()) text.erase(0, 1);   // the delimiter after ECHO
    if (dot) text.erase(0, 1);                      // the dot of ECHO.
    std::string word = upper(trim(text));
    if (!dot && word.empty()) {
        emit(echo_on_ ? "ECHO is on\r\n" : "ECHO is off\r\n");
        return 0;
    }
    if (!dot && (word == "ON" || word == "OFF")) {
        echo_on_ = word == "ON";
        return 0;
    }
    emit(text + "\r\n");
    return 0;
}

int Interpreter::chdir(const std::string& rest) {
    std::vector<std::string> p = parameters(rest);
    if (p.empty() || upper(p[0]) == "C:") {
        emit("C:\\" + m_.dos.cwd + "\r\n");
        return 0;
    }
    if (p.size() > 1) {
        emit("Too many parameters - " + p[1] + "\r\n");
        return 1;
    }
    if (drive::change_directory(m_.drive_c, m_.dos.cwd, p[0]) != 0) {
        emit("Invalid directory\r\n");
        return 1;
    }
    return 0;
}

char Interpreter::ask(const std::string& question, const char* answers) {
    console(question);
    for (;;) {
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
    if (last.find('.') != std::string::npos) {
        std::string extension = upper(last.substr(last.find('.')));
        if (extension != ".COM" && extension != ".EXE") return false;
        names.push_back(word);
    } else {
        names.push_back(word + ".COM");
        names.push_back(word + ".EXE");
    }
    std::vector<std::string> dirs{""};
    if (slash == std::string::npos) {
        std::string path;
        if (m_.get_env("PATH", path)) {
            for (const std::string& e : parameters(path)) dirs.push_back(e.back() == '\\' ? e : e + "\\");
        }
    }
    for (const std::string& dir : dirs) {
        for (const std::string& name : names) {
            drive::Resolved r;
            if (drive::resolve(m_.drive_c, m_.dos.cwd, dir + name, r) != 0) continue;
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
    if (name == "COMMAND.COM") return nested_interpreter(rest);

    // The program's output follows the redirection of the line; on the console it is the output
    // of a child of the interpreter (the screen shows it, the host need not leave the screen).
    auto outer = m_.redirect_program_output;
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
        result = m_.exec_program(file, rest.substr(0, 126));
    } catch (...) {
        m_.redirect_program_output = outer;
        throw;
    }
    m_.redirect_program_output = outer;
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
    if (nesting >= MAX_NESTING) return error("Out of memory");
    ++nesting;
    struct Leave {
        ~Leave() { --nesting; }
    } leave;
    if (switches == "/C") {   // runs one command and returns; an EXIT in it ends only that
        bool exit_before = exit_requested_;
        int status = run_line(args.substr(2));
        exit_requested_ = exit_before;
        return status;
    }
    Interpreter nested(m_);
    if (switches == "/K") nested.run_line(args.substr(2));   // runs one command, then prompts
    if (nested.exit_requested_) return 0;
    return nested.prompt_loop();
}

}  // namespace sim::command

namespace sim {

int Machine::run_command(const std::string& line) {
    command::Interpreter interpreter(*this);
    return interpreter.run_line(line);
}

}  // namespace sim
