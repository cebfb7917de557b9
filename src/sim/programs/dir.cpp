// DIR: a directory's entries in DOS's columns (or wide, or bare), a screenful at a time with /P.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "sim/dos/dos.h"
#include "sim/dos/drive.h"
#include "sim/machine/machine.h"
#include "sim/programs/interpreter.h"
#include "sim/programs/wildcards.h"

namespace sim::command {
namespace {

// The name in DIR's columns: eight characters, a blank, three (a longer name as it stands).
std::string dir_name(const std::string& name) {
    // The base and extension are upper-cased and split; a name that fits 8.3 gets fixed columns,
    // so base README and extension TXT give "README   TXT". A longer part keeps the whole name
    // left-aligned in 12 characters.
    std::string base, ext;
    split_name(upper(name), base, ext);
    char text[300];
    if (base.size() <= 8 && ext.size() <= 3)
        std::snprintf(text, sizeof text, "%-8s %-3s", base.c_str(), ext.c_str());
    else
        std::snprintf(text, sizeof text, "%-12s", upper(name).c_str());
    return text;
}

std::string dir_line(const std::string& shown_name, bool is_dir, uint64_t size, int64_t mtime) {
    std::time_t t = static_cast<std::time_t>(mtime);
    std::tm tm{};
    localtime_r(&t, &tm);
    // DOS's 12-hour clock: hour 0 shows as 12 and hour 13 as 1, with 'a' before noon and 'p' from
    // noon on, so 13:40 prints " 1:40p".
    int hour = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
    char text[400];
    // The size is right-aligned in 14 characters by padding commas(size) on the left; a directory
    // fills the same 14 with <DIR>. The year prints as its last two digits.
    std::snprintf(text, sizeof text, "%s%s %02d-%02d-%02d  %2d:%02d%c\r\n", shown_name.c_str(),
                  is_dir ? "   <DIR>      " : (std::string(14 - std::min<size_t>(14, commas(size).size()), ' ') +
                                              commas(size)).c_str(),
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_year % 100, hour, tm.tm_min, tm.tm_hour < 12 ? 'a' : 'p');
    return text;
}

}  // namespace

void Interpreter::emit_paged(const std::vector<std::string>& lines, const std::string& continuing) {
    // The rows come from the BIOS data byte at 0040:0084, with 24 when it holds zero.
    int rows = m_.read8(0x0040, 0x0084);
    if (rows == 0) rows = 24;
    int shown = 0;
    for (const std::string& line : lines) {
        emit(line);
        // With 24 rows the first pause comes after 23 lines; counting then restarts at 1, so later
        // pauses come every 22 lines. No pause follows the last line.
        if (++shown == rows - 1 && &line != &lines.back()) {
            console("Press any key to continue . . .\r\n");
            // An extended key arrives as 00h and then its scan code; the second read takes the
            // scan code so it is not left for the next read.
            if (console_read_byte(m_) == 0) console_read_byte(m_);
            emit("\r\n(continuing " + continuing + ")\r\n");
            shown = 1;
        }
    }
}

int Interpreter::dir(const std::string& rest) {
    bool wide = false, bare = false, pause = false;
    std::string arg;
    for (const std::string& word : parameters_and_switches(rest)) {
        if (word[0] == '/') {
            std::string s = upper(word.substr(1));
            if (s == "W") wide = true;
            else if (s == "B") bare = true;
            else if (s == "P") pause = true;
            else {
                emit("Invalid switch - " + word + "\r\n");
                return 1;
            }
        } else if (arg.empty()) {
            arg = word;
        } else {
            emit("Too many parameters - " + word + "\r\n");
            return 1;
        }
    }
    // A directory lists all it holds; a name without an extension stands for any extension.
    std::string dir_part, pattern = "*.*";
    drive::Resolved r;
    if (!arg.empty()) {
        // A wildcard argument is not resolved here; its directory part is only checked when it is
        // listed below.
        uint16_t e = has_wildcards(arg) ? 0 : drive::resolve(m_.drive_c, m_.dos.cwd, dir_arg(arg), r);
        if (e) {
            emit(e == DOS_E_INVALID_DRIVE ? "Invalid drive\r\n" : "Path not found\r\n");
            return 1;
        }
        if (!has_wildcards(arg) && r.exists && r.is_dir) {
            dir_part = arg;
        } else {
            // An argument that is not an existing directory is split into a directory and a last
            // name; a last name without a dot gets ".*", so FOO lists FOO with any extension.
            split_last_name(arg, dir_part, pattern);
            if (pattern.empty()) pattern = "*.*";
            if (pattern.find('.') == std::string::npos) pattern += ".*";
        }
    }
    if (!valid_pattern(pattern) || !drive::valid_names(dir_part)) {
        emit("Invalid filename - " + arg + "\r\n");
        return 1;
    }
    drive::Listing listing;
    if (uint16_t e = drive::list_directory(m_.drive_c, m_.dos.cwd, dir_arg(dir_part), listing)) {
        emit(e == DOS_E_INVALID_DRIVE ? "Invalid drive\r\n" : "Path not found\r\n");
        return 1;
    }
    std::string directory = "C:\\" + listing.path;
    std::vector<std::string> lines;
    if (!bare) {
        lines = {"\r\n", " Volume in drive C has no label\r\n", " Volume Serial Number is 1C22-0A94\r\n",
                 " Directory of " + directory + "\r\n", "\r\n"};
    }
    struct Shown { std::string name; bool is_dir; uint64_t size; int64_t mtime; };
    std::vector<Shown> shown;
    // "." and ".." appear only for a subdirectory (listing.path is empty at the root), never in
    // bare form, and only when the pattern matches an empty name.
    if (!listing.path.empty() && !bare && matches(pattern, "")) {
        shown.push_back({".", true, 0, listing.mtime});
        shown.push_back({"..", true, 0, listing.mtime});
    }
    for (const drive::DirEntry& e : listing.entries)
        if (matches(pattern, e.name)) shown.push_back({e.name, e.is_dir, e.size, e.mtime});
    if (shown.empty()) {
        // Bare output writes its message straight to the console; the other forms put the header
        // out first through emit.
        if (bare) {
            console("File not found\r\n");
        } else {
            for (const std::string& line : lines) emit(line);
            emit("File not found\r\n");
        }
        return 1;
    }
    uint64_t total = 0;
    std::string row;
    for (size_t i = 0; i < shown.size(); ++i) {
        const Shown& s = shown[i];
        total += s.size;
        if (bare) {
            lines.push_back(upper(s.name) + "\r\n");
        } else if (wide) {
            // Wide form pads each cell to 16 characters and closes a row after every fifth entry
            // or at the last one, trimming its trailing blanks: seven entries give a row of five
            // and a row of two.
            std::string cell = s.is_dir ? "[" + upper(s.name) + "]" : upper(s.name);
            if (cell.size() < 16) cell.resize(16, ' ');
            row += cell;
            if (i % 5 == 4 || i + 1 == shown.size()) {
                while (!row.empty() && row.back() == ' ') row.pop_back();
                lines.push_back(row + "\r\n");
                row.clear();
            }
        } else {
            // "." and ".." are padded to 12, the width dir_name gives an 8.3 name.
            std::string name = s.name == "." || s.name == ".." ? s.name + std::string(12 - s.name.size(), ' ')
                                                                 : dir_name(s.name);
            lines.push_back(dir_line(name, s.is_dir, s.size, s.mtime));
        }
    }
    if (!bare) {
        char text[160];
        // The count is of every entry shown, directories and "." and ".." included.
        std::snprintf(text, sizeof text, "%9zu file(s) %14s bytes\r\n", shown.size(), commas(total).c_str());
        lines.push_back(text);
        std::snprintf(text, sizeof text, "%32s bytes free\r\n", commas(drive::free_bytes(m_.drive_c)).c_str());
        lines.push_back(text);
    }
    // Pauses happen only when the output goes to the console.
    if (pause && sink_->kind == Sink::Console)
        emit_paged(lines, directory);
    else
        for (const std::string& line : lines) emit(line);
    return 0;
}

}  // namespace sim::command
