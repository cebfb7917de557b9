// The small internal commands of the command interpreter: CLS, SET, PATH, PROMPT, TYPE, MEM, MORE,
// ECHO and CD, with the messages they share with the file commands.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "sim/dos/dos.h"
#include "sim/dos/drive.h"
#include "sim/machine/machine.h"
#include "sim/programs/interpreter.h"

namespace sim::command {

// Each command reads its arguments from the rest of the line and writes through emit, so
// redirection and pipes apply to it, returning 0 or 1 as the exit status. SET, PATH and PROMPT all
// change the master environment through set_variable, which checks the space before committing.
// TYPE, MORE and the file commands turn drive error codes into messages with file_error, and DEL,
// MD, RD and TYPE take their single argument through one_parameter.
int Interpreter::cls() {
    // Screen width and row values come from the BIOS data area at segment 40h, with 80 and 24 used
    // when they read zero.
    uint16_t columns = m_.read16(0x0040, 0x004A);
    uint8_t rows = m_.read8(0x0040, 0x0084);
    if (columns == 0) columns = 80;
    if (rows == 0) rows = 24;
    Regs r;
    // Video BIOS function 06h with AL=0 blanks the window from row 0, column 0 to the corner in
    // DX, filling with attribute 07h from BH; with 80 columns and 24 rows DX is 184Fh.
    r.ax = 0x0600;
    r.bx = 0x0700;
    r.cx = 0;
    r.dx = static_cast<uint16_t>((rows << 8) | ((columns - 1) & 0xFF));
    m_.int10(r);
    // Function 02h then puts the cursor at row 0, column 0 of the page whose number is read from
    // 40h:62h into BH.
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
    // The change is made on a copy, so a variable that does not fit leaves the environment as it
    // was.
    auto env = d.env;
    auto it = std::find_if(env.begin(), env.end(), [&](const auto& e) { return e.first == name; });
    if (value.empty()) {
        if (it != env.end()) env.erase(it);
    } else if (it != env.end()) {
        it->second = value;
    } else {
        env.emplace_back(name, value);
    }
    // Each variable takes NAME=VALUE plus a terminating zero, hence the 2, and the block ends with
    // one more zero: PATH=C:\DOS alone needs 4+6+2+1 = 13 bytes. Removals are checked the same
    // way.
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
    // A line without = or with nothing before it is rejected; the name is uppercased, and SET X=
    // removes X.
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
    // The new path is stored uppercased; with no argument the command shows the current one
    // instead.
    return set_variable("PATH", upper(value)) ? 0 : 1;
}

int Interpreter::prompt(const std::string& rest) {
    size_t a = 0;
    while (a < rest.size() && is_delimiter(rest[a])) ++a;
    std::string value = rest.substr(a);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
    // The prompt text keeps its case and inner blanks; an empty one removes PROMPT.
    return set_variable("PROMPT", value) ? 0 : 1;
}

std::string Interpreter::file_error(uint16_t code, const std::string& name) {
    std::string plain = name;   // wildcards are the commands' business, not the name's fault
    // Wildcards become X so that only the other characters are checked: *.TXT is tested as X.TXT.
    // An invalid name wins over any error code.
    for (char& c : plain)
        if (c == '*' || c == '?') c = 'X';
    if (!drive::valid_names(plain)) return "Invalid filename - " + name;
    switch (code) {
        case DOS_E_FILE_NOT_FOUND: return "File not found - " + name;
        case DOS_E_PATH_NOT_FOUND: return "Path not found - " + name;
        case DOS_E_INVALID_DRIVE: return "Invalid drive";
        case DOS_E_DISK_FULL: return "Insufficient disk space";
        // Any code not listed here ends up as Access denied.
        default: return "Access denied - " + name;
    }
}

// Exactly one parameter is accepted; none or several give the DOS message and false.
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
        // Returning false stops the reading at the first 1Ah byte; only the text before it is
        // shown.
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
    // Arena sizes are in 16-byte paragraphs; only blocks with owner 0 count as free, and the
    // largest of them is shown as the program size.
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
        // Bytes 8 to 15 of the block header hold the owner name, ended early by a zero byte;
        // unprintable bytes show as ?.
        for (uint16_t i = 8; i < 16; ++i) {
            char c = static_cast<char>(m_.read8(b.mcb, i));
            if (c == 0) break;
            name += (c >= 0x20 && c < 0x7F) ? c : '?';
        }
        // The segment shown is the paragraph after the header, where the block's memory starts.
        std::snprintf(text, sizeof text, " %04X    %10s  %s\r\n", static_cast<unsigned>(b.mcb + 1),
                      commas(b.size * 16u).c_str(), name.c_str());
        emit(text);
    }
    return 0;
}

int Interpreter::more(const std::string& rest, const std::optional<std::string>& input) {
    std::string data;
    std::vector<std::string> p = parameters(rest);
    // A file argument takes precedence over piped or redirected input; with neither the text is
    // empty.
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
        // A line ends at LF or when the column reaches the screen width, so a wrapped line counts;
        // CR only resets the column.
        if (c == '\n') {
            line_done = true;
            column = 0;
        } else if (c == '\r') {
            column = 0;
        } else if (++column == columns) {
            line_done = true;
            column = 0;
        }
        // After rows lines it pauses, but not when that line ends the text; a key whose first byte
        // is zero has its second byte read as well.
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
    // rest starts with the delimiter that ended the command word, so only that one character is
    // dropped and further blanks are printed; ECHO.X arrives here as .X.
    if (!dot && !text.empty()) text.erase(0, 1);   // the delimiter after ECHO
    if (dot) text.erase(0, 1);                      // the dot of ECHO.
    std::string word = upper(trim(text));
    if (!dot && word.empty()) {
        emit(echo_on_ ? "ECHO is on\r\n" : "ECHO is off\r\n");
        return 0;
    }
    // ON and OFF switch the echo state whatever their case and surrounding blanks; the dot form
    // prints them instead.
    if (!dot && (word == "ON" || word == "OFF")) {
        echo_on_ = word == "ON";
        return 0;
    }
    emit(text + "\r\n");
    return 0;
}

int Interpreter::chdir(const std::string& rest) {
    std::vector<std::string> p = parameters(rest);
    // The current directory is kept without drive and leading backslash; CD alone or CD C: shows
    // it.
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

}  // namespace sim::command
