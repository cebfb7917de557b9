// The file commands of the command interpreter: DIR, COPY, REN, DEL, MD and RD, with DOS's
// wildcards ('*' and '?' in the last name of a path) and DOS's messages.
#include <algorithm>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "sim/dos/dos.h"
#include "sim/dos/drive.h"
#include "sim/programs/interpreter.h"
#include "sim/machine/machine.h"

namespace sim::command {
namespace {

// The two DOS wildcard characters are '*' and '?'; any other character, '.' included, counts as
// plain.
bool has_wildcards(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// Splits a path into its directory part ("DOS\", "C:\", "C:", "") and its last name.
void split_last_name(const std::string& arg, std::string& dir, std::string& name) {
    // The last backslash, slash or colon splits the path, and the separator stays with the
    // directory part: "DOS\*.COM" gives "DOS\" and "*.COM", "C:X.TXT" gives "C:" and "X.TXT", and
    // "X.TXT" gives "" and itself. Joining the two parts again gives back the argument.
    size_t at = arg.find_last_of("\\/:");
    dir = at == std::string::npos ? "" : arg.substr(0, at + 1);
    name = at == std::string::npos ? arg : arg.substr(at + 1);
}

// The directory part as a path the drive resolves ("" and "C:" are the current directory).
std::string dir_arg(const std::string& dir) {
    // The comparison goes through upper, so "c:" also means the current directory. Any other part,
    // such as "C:\" or "DOS\", goes to the drive as written.
    if (dir.empty() || upper(dir) == "C:") return ".";
    return dir;
}

// A name with wildcards: DOS name characters, '*' and '?', at most one dot, not at the start.
bool valid_pattern(const std::string& name) {
    // A leading dot or a second dot is refused before any character check, so ".TXT" and "A.B.C"
    // are invalid patterns.
    if (name.empty() || name[0] == '.' || std::count(name.begin(), name.end(), '.') > 1) return false;
    std::string plain = name;
    // Each wildcard becomes a plain letter so that drive::valid_names judges only the other
    // characters and the lengths: "*.B?T" is checked as "X.BXT".
    for (char& c : plain)
        if (c == '*' || c == '?') c = 'X';
    return drive::valid_names(plain);
}

void split_name(const std::string& name, std::string& base, std::string& ext) {
    // Only the first dot splits: "README" gives base "README" and an empty extension, and "A.B.C"
    // gives "A" and "B.C".
    size_t dot = name.find('.');
    base = dot == std::string::npos ? name : name.substr(0, dot);
    ext = dot == std::string::npos ? "" : name.substr(dot + 1);
}

// Only ASCII letters are folded; every other byte passes unchanged.
char up(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// One part (name or extension) against its pattern, as DOS compares blank-padded names: '?' takes
// one character or the padding, '*' the rest of the part.
bool match_part(const std::string& pattern, const std::string& part) {
    size_t s = 0;
    for (char p : pattern) {
        // '*' accepts whatever remains of the part, nothing included, and ends the comparison;
        // pattern characters after it are not examined.
        if (p == '*') return true;
        if (p == '?') {
            if (s < part.size()) ++s;
            continue;
        }
        if (s >= part.size() || up(p) != up(part[s])) return false;
        ++s;
    }
    // Without a '*', the part must be used up exactly, so "AB" against "ABC" fails here.
    return s == part.size();
}

// Name and extension are matched separately. "*" therefore matches only names without an
// extension, because its extension pattern is empty, while "*.*" matches every name. DIR calls
// matches(pattern, "") to ask whether a pattern accepts an empty name.
bool matches(const std::string& pattern, const std::string& name) {
    std::string pb, pe, nb, ne;
    split_name(pattern, pb, pe);
    split_name(name, nb, ne);
    return match_part(pb, nb) && match_part(pe, ne);
}

bool matches_everything(const std::string& pattern) {
    std::string base, ext;
    split_name(pattern, base, ext);
    auto all = [](const std::string& part, size_t width) {
        return part == "*" || (part.size() >= width && part.find_first_not_of('?') == std::string::npos);
    };
    return all(base, 8) && all(ext, 3) && pattern.find('.') != std::string::npos;
}

// The new name of a file under a pattern of REN or COPY: '?' keeps the character of the old
// name, '*' the rest of the part, any other character replaces.
std::string apply_template(const std::string& name, const std::string& pattern) {
    std::string nb, ne, pb, pe;
    split_name(name, nb, ne);
    split_name(pattern, pb, pe);
    auto part = [](const std::string& src, const std::string& pat) {
        std::string out;
        for (size_t i = 0; i < pat.size(); ++i) {
            if (pat[i] == '*') {
                // '*' copies the old part from the same position, not from the output's length:
                // "AB" under "X*" gives "X" plus "B", which is "XB".
                if (i < src.size()) out += src.substr(i);
                break;
            }
            if (pat[i] == '?') {
                if (i < src.size()) out += src[i];
            } else {
                out += pat[i];
            }
        }
        return out;
    };
    std::string base = part(nb, pb), ext = part(ne, pe);
    // An empty extension drops the dot, so "A.TXT" under "*." gives "A".
    return ext.empty() ? base : base + "." + ext;
}

// dir is a path below the root as listings give it, with no drive and no leading backslash.
// ("DOS", "X.COM") gives "C:\DOS\X.COM", and ("", "X.COM") gives "C:\X.COM".
std::string full_path(const std::string& dir, const std::string& name) {
    return "C:\\" + (dir.empty() ? name : dir + "\\" + name);
}

std::string commas(uint64_t n) {
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when the count of digits from it to the end is a multiple of
        // three. For "1584" that count is 3 at i = 1, giving "1,584"; 999 gets none.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// The name in DIR's columns: eight characters, a blank, three (a longer name as it stands).
std::string dir_name(const std::string& name) {
    std::string base, ext;
    split_name(upper(name), base, ext);
    char text[300];
    // An 8.3 name is padded into fixed columns: "readme.txt" becomes "README   TXT". A longer name
    // is shown whole, padded to twelve, which can widen that row.
    if (base.size() <= 8 && ext.size() <= 3)
        std::snprintf(text, sizeof text, "%-8s %-3s", base.c_str(), ext.c_str());
    else
        std::snprintf(text, sizeof text, "%-12s", upper(name).c_str());
    return text;
}

std::string dir_line(const std::string& shown_name, bool is_dir, uint64_t size, int64_t mtime) {
    std::time_t t = static_cast<std::time_t>(mtime);
    std::tm tm{};
    // mtime is taken as seconds in a time_t and shown in local time.
    localtime_r(&t, &tm);
    // Hours 0 and 12 both show as 12. The 'a' or 'p' comes from the 24-hour value, so 0:30 is
    // "12:30a" and 12:30 is "12:30p".
    int hour = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
    char text[400];
    // The size field is fourteen wide either way: "<DIR>" for a directory, or the size with commas
    // right-aligned. This keeps the date column in line.
    std::snprintf(text, sizeof text, "%s%s %02d-%02d-%02d  %2d:%02d%c\r\n", shown_name.c_str(),
                  is_dir ? "   <DIR>      " : (std::string(14 - std::min<size_t>(14, commas(size).size()), ' ') +
                                              commas(size)).c_str(),
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_year % 100, hour, tm.tm_min, tm.tm_hour < 12 ? 'a' : 'p');
    return text;
}

}  // namespace

// ---- DIR ------------------------------------------------------------------------------------------

void Interpreter::emit_paged(const std::vector<std::string>& lines, const std::string& continuing) {
    // A zero in this BIOS data byte falls back to 24 rows.
    int rows = m_.read8(0x0040, 0x0084);
    if (rows == 0) rows = 24;
    int shown = 0;
    for (const std::string& line : lines) {
        emit(line);
        // After rows - 1 lines the output stops for a key, unless that line was the last, so there
        // is never a pause with nothing left to show. The "(continuing ...)" line then counts as
        // the first of the next page, hence shown = 1.
        if (++shown == rows - 1 && &line != &lines.back()) {
            console("Press any key to continue . . .\r\n");
            // A zero first byte is followed by a second read, so a key that yields two bytes is
            // consumed whole.
            if (console_read_byte(m_) == 0) console_read_byte(m_);
            emit("\r\n(continuing " + continuing + ")\r\n");
            shown = 1;
        }
    }
}

int Interpreter::dir(const std::string& rest) {
    bool wide = false, bare = false, pause = false;
    std::string arg;
    // Switches come apart from names even when written together, as in "*.TXT/W". Only the first
    // other word is the argument.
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
        // A wildcard argument is not resolved, since it cannot name a directory; its directory
        // part is checked by valid_names and list_directory below. A plain argument is resolved
        // only to tell a directory from a file name.
        uint16_t e = has_wildcards(arg) ? 0 : drive::resolve(m_.drive_c, m_.dos.cwd, dir_arg(arg), r);
        if (e) {
            emit(e == DOS_E_INVALID_DRIVE ? "Invalid drive\r\n" : "Path not found\r\n");
            return 1;
        }
        if (!has_wildcards(arg) && r.exists && r.is_dir) {
            dir_part = arg;
        } else {
            // Worked examples: "DOS\*.COM" lists "*.COM" in DOS, "DOS\" (empty last name) lists
            // "*.*", and "README" becomes "README.*".
            split_last_name(arg, dir_part, pattern);
            if (pattern.empty()) pattern = "*.*";
            if (pattern.find('.') == std::string::npos) pattern += ".*";
        }
    }
    // The directory part is checked too, so bad characters there report "Invalid filename" rather
    // than "Path not found".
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
        // The header goes into the same line list as the entries, so /P pages it with them and a
        // redirection receives it.
        lines = {"\r\n", " Volume in drive C has no label\r\n", " Volume Serial Number is 1C22-0A94\r\n",
                 " Directory of " + directory + "\r\n", "\r\n"};
    }
    struct Shown { std::string name; bool is_dir; uint64_t size; int64_t mtime; };
    std::vector<Shown> shown;
    // Outside the root, "." and ".." come first, with the listed directory's own time, when the
    // pattern accepts an empty name, as "*.*" does. /B never shows them.
    if (!listing.path.empty() && !bare && matches(pattern, "")) {
        shown.push_back({".", true, 0, listing.mtime});
        shown.push_back({"..", true, 0, listing.mtime});
    }
    for (const drive::DirEntry& e : listing.entries)
        if (matches(pattern, e.name)) shown.push_back({e.name, e.is_dir, e.size, e.mtime});
    // With nothing to show, /B writes only "File not found", and on the console. Otherwise the
    // header and the message both go through the redirection. The status is 1 either way.
    if (shown.empty()) {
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
    // The "file(s)" count printed below is shown.size(), so directories, "." and ".." count as
    // files.
    for (size_t i = 0; i < shown.size(); ++i) {
        const Shown& s = shown[i];
        total += s.size;
        if (bare) {
            lines.push_back(upper(s.name) + "\r\n");
        } else if (wide) {
            // In /W each cell is at least sixteen wide, with brackets around directories. Five
            // cells make a row (i % 5 == 4), and the final entry closes the last row. With seven
            // entries, rows end at i = 4 and i = 6.
            std::string cell = s.is_dir ? "[" + upper(s.name) + "]" : upper(s.name);
            if (cell.size() < 16) cell.resize(16, ' ');
            row += cell;
            if (i % 5 == 4 || i + 1 == shown.size()) {
                while (!row.empty() && row.back() == ' ') row.pop_back();
                lines.push_back(row + "\r\n");
                row.clear();
            }
        } else {
            // "." and ".." are padded to twelve, the width of dir_name's "8 3" form, so their
            // columns line up with names.
            std::string name = s.name == "." || s.name == ".." ? s.name + std::string(12 - s.name.size(), ' ')
                                                                 : dir_name(s.name);
            lines.push_back(dir_line(name, s.is_dir, s.size, s.mtime));
        }
    }
    if (!bare) {
        char text[160];
        std::snprintf(text, sizeof text, "%9zu file(s) %14s bytes\r\n", shown.size(), commas(total).c_str());
        lines.push_back(text);
        std::snprintf(text, sizeof text, "%32s bytes free\r\n", commas(drive::free_bytes(m_.drive_c)).c_str());
        lines.push_back(text);
    }
    // Paging happens only when output goes to the console. /P with a redirection or a pipe writes
    // the lines straight through.
    if (pause && sink_->kind == Sink::Console)
        emit_paged(lines, directory);
    else
        for (const std::string& line : lines) emit(line);
    return 0;
}

// ---- COPY -----------------------------------------------------------------------------------------

int Interpreter::copy(const std::string& rest) {
    // By default, questions before overwriting are asked only for lines typed at the prompt. /Y
    // turns them off and /-Y on, with the last switch winning; /A, /B and /V are accepted and
    // change nothing.
    bool confirm = interactive_;
    std::vector<std::string> words;
    for (const std::string& word : parameters_and_switches(rest)) {
        // Words with a '+' at the join are glued together, so "A + B", "A +B" and "A+ B" all
        // become "A+B", one source list.
        if (word[0] != '/') {
            // "A + B" written with blanks is one source list.
            if (!words.empty() && (word[0] == '+' || words.back().back() == '+'))
                words.back() += word;
            else
                words.push_back(word);
            continue;
        }
        std::string s = upper(word);
        if (s == "/Y") confirm = false;
        else if (s == "/-Y") confirm = true;
        else if (s != "/A" && s != "/B" && s != "/V") {
            emit("Invalid switch - " + word + "\r\n");
            return 1;
        }
    }
    if (words.empty()) {
        emit("Required parameter missing\r\n");
        return 1;
    }
    if (words.size() > 2) {
        emit("Too many parameters - " + words[2] + "\r\n");
        return 1;
    }
    // This prints the count and gives status 0 only when at least one file was copied.
    auto copied = [&](int count) {
        char text[64];
        std::snprintf(text, sizeof text, "%9d file(s) copied\r\n", count);
        emit(text);
        return count > 0 ? 0 : 1;
    };

    // The sources: files, files matching a wildcard, the files of a directory, or the console.
    struct Source { std::string path; std::string shown; std::string name; };
    std::vector<Source> sources;
    std::vector<std::string> parts;
    size_t at = 0;
    // The first word is split at each '+'. Empty pieces, as from "A++B" or a trailing '+', are
    // dropped. Running to at == size takes the last piece, and at = size + 1 ends the loop.
    while (at <= words[0].size()) {
        size_t plus = words[0].find('+', at);
        if (plus == std::string::npos) plus = words[0].size();
        if (plus > at) parts.push_back(words[0].substr(at, plus - at));
        at = plus + 1;
    }
    if (parts.empty()) {
        emit("Required parameter missing\r\n");
        return 1;
    }
    // several decides whether source names are echoed and whether a plain destination file joins
    // the sources. It is set by a '+' list, a wildcard, or a directory as source.
    bool several = parts.size() > 1, from_console = false;
    for (const std::string& part : parts) {
        std::string dir_part, pattern;
        drive::Resolved r;
        if (!has_wildcards(part)) {
            uint16_t e = drive::resolve(m_.drive_c, m_.dos.cwd, part, r);
            // CON alone as the source reads the keyboard; inside a '+' list it is skipped.
            if (e == 0 && r.device_con) {
                if (parts.size() > 1) continue;
                from_console = true;
                break;
            }
            // A directory as the source stands for its files: it falls through to the listing
            // below with "*.*".
            if (e == 0 && r.exists && r.is_dir) {
                dir_part = part + "\\";
                pattern = "*.*";
                several = true;
            } else if (e == 0 && r.exists && !r.special && !r.device_nul) {
                sources.push_back({"C:\\" + r.dos_path(), part, r.name});
                continue;
            } else {
                emit(file_error(e ? e : uint16_t{DOS_E_FILE_NOT_FOUND}, part) + "\r\n");
                continue;
            }
        } else {
            split_last_name(part, dir_part, pattern);
            several = true;
            if (!valid_pattern(pattern)) {
                emit("Invalid filename - " + part + "\r\n");
                continue;
            }
        }
        drive::Listing listing;
        if (uint16_t e = drive::list_directory(m_.drive_c, m_.dos.cwd, dir_arg(dir_part), listing)) {
            emit(file_error(e, part) + "\r\n");
            continue;
        }
        size_t before = sources.size();
        // Subdirectories are never sources. shown keeps the written directory part plus the
        // upper-case name, for the echoed lines and messages.
        for (const drive::DirEntry& e : listing.entries)
            if (!e.is_dir && matches(pattern, e.name))
                sources.push_back({full_path(listing.path, e.name), dir_part + upper(e.name), e.name});
        // A part that yields no file says so, but the other parts still copy.
        if (sources.size() == before) emit("File not found - " + part + "\r\n");
    }

    if (from_console) {
        // Lines typed until Ctrl-Z or F6 become the file.
        std::string data, line;
        for (;;) {
            // Ctrl-C copies nothing. The line holding the end-of-file mark adds only what precedes
            // it, with no CR LF: typing "AB", Enter, then "C" and Ctrl-Z gives "AB\r\nC".
            if (!read_line(line, true)) return copied(0);
            size_t eof = line.find('\x1A');
            if (eof != std::string::npos) {
                data += line.substr(0, eof);
                break;
            }
            data += line + "\r\n";
        }
        if (words.size() < 2) {
            emit("File cannot be copied onto itself\r\n");
            return copied(0);
        }
        drive::Resolved d;
        // COPY CON CON shows the typed text again through emit, so it follows a redirection.
        if (drive::resolve(m_.drive_c, m_.dos.cwd, words[1], d) == 0 && d.device_con) {
            emit(data);
            return copied(1);
        }
        // A file receives the text with one end-of-file mark appended.
        if (uint16_t e = drive::write_all(m_.drive_c, m_.dos.cwd, words[1], data + "\x1A")) {
            emit(file_error(e, words[1]) + "\r\n");
            return copied(0);
        }
        return copied(1);
    }
    if (sources.empty()) return copied(0);

    // The destination: a directory, a name pattern, one file (into which several sources are
    // joined), or the current directory.
    std::string dest = words.size() > 1 ? words[1] : "";
    std::string dest_dir, dest_pattern;
    drive::Resolved d;
    bool into_dir = false, joined = false;
    // With no destination, files are copied into the current directory, and a '+' list is joined
    // into the file of the first source.
    if (dest.empty()) {
        into_dir = true;
        dest_dir = ".";
        joined = parts.size() > 1;
    } else if (has_wildcards(dest)) {
        split_last_name(dest, dest_dir, dest_pattern);
        if (!valid_pattern(dest_pattern)) {
            emit("Invalid filename - " + dest + "\r\n");
            return copied(0);
        }
    } else {
        uint16_t e = drive::resolve(m_.drive_c, m_.dos.cwd, dest, d);
        if (e == 0 && d.exists && d.is_dir) {
            into_dir = true;
            dest_dir = dest;
        } else if (e != 0) {
            emit(file_error(e, dest) + "\r\n");
            return copied(0);
        } else if (dest.back() == '\\' || dest.back() == '/') {
            emit("Invalid directory\r\n");
            return copied(0);
        } else {
            joined = several;
        }
    }
    // Two paths are the same only when both resolve, both exist, a is neither NUL nor CON, and
    // their DOS paths agree case-blind.
    auto same = [&](const std::string& a, const std::string& b) {
        drive::Resolved ra, rb;
        if (drive::resolve(m_.drive_c, m_.dos.cwd, a, ra) || drive::resolve(m_.drive_c, m_.dos.cwd, b, rb)) return false;
        return ra.exists && rb.exists && !ra.device_nul && !ra.device_con && upper(ra.dos_path()) == upper(rb.dos_path());
    };
    // all starts true when no questions are asked. An "A" answer sets it, so later targets go
    // unasked.
    bool all = !confirm;
    // Only an existing ordinary target is asked about. The result is false only for the answer
    // "N".
    auto may_overwrite = [&](const std::string& target) {
        if (all) return true;
        drive::Resolved t;
        // Only an entry DOS shows is asked about: a link or a FIFO is refused when written.
        if (drive::resolve(m_.drive_c, m_.dos.cwd, target, t) || !t.exists || t.special || t.device_nul ||
            t.device_con)
            return true;
        // The question names the target's last name in upper case. With no separator, npos + 1
        // wraps to 0, so "a.txt" asks about "A.TXT".
        std::string name = upper(target.substr(target.find_last_of("\\/:") + 1));
        char answer = ask("Overwrite " + name + " (Yes/No/All)?", "YNA");
        if (answer == 'A') all = true;
        return answer != 'N';
    };
    // The bytes go from the sources to the target in chunks: a file of any size copies in little
    // memory.
    auto write = [&](const std::string& target, const drive::ChunkSource& produce) {
        drive::Resolved t;
        // With CON as the target, each chunk is emitted. Otherwise write_from pulls the chunks
        // from produce, and a failure is reported against the target. The result is whether the
        // write went through.
        if (drive::resolve(m_.drive_c, m_.dos.cwd, target, t) == 0 && t.device_con) {
            produce([&](const char* p, size_t n) {
                emit(std::string(p, n));
                return true;
            });
            return true;
        }
        if (uint16_t e = drive::write_from(m_.drive_c, m_.dos.cwd, target, produce)) {
            emit(file_error(e, target) + "\r\n");
            return false;
        }
        return true;
    };

    if (joined) {
        // Text joined up to each end-of-file mark, closed with one.
        std::string target = dest.empty() ? sources.front().path : dest;
        std::vector<const Source*> used;
        for (size_t i = 0; i < sources.size(); ++i) {
            const Source& s = sources[i];
            if (i > 0 && same(s.path, target)) {
                emit("Content of destination lost before copy\r\n");
                continue;
            }
            drive::Resolved r;
            // Every source is checked before anything is written, and each usable one is echoed. A
            // directory or special entry reports access denied, and a missing one reports file not
            // found.
            if (uint16_t e = drive::resolve(m_.drive_c, m_.dos.cwd, s.path, r); e || !r.exists || r.is_dir || r.special) {
                emit(file_error(e ? e : (r.exists ? uint16_t{DOS_E_ACCESS_DENIED} : uint16_t{DOS_E_FILE_NOT_FOUND}),
                                s.shown) +
                     "\r\n");
                continue;
            }
            emit(upper(s.shown) + "\r\n");
            used.push_back(&s);
        }
        if (used.empty()) return copied(0);
        // No question is asked when the target is the first source being joined.
        if (!same(sources.front().path, target) && !may_overwrite(target)) return copied(0);
        // The status is 1 when the joined write succeeds. Each source contributes its bytes up to
        // its first end-of-file mark, and one mark closes the result: "x", Ctrl-Z, "junk" joined
        // with "y" gives "xy" and a mark.
        return copied(write(target, [&](const drive::ChunkSink& put) {
                          for (const Source* s : used) {
                              bool ended = false;
                              uint16_t e = drive::read_chunks(m_.drive_c, m_.dos.cwd, s->path,
                                                              [&](const char* p, size_t n) {
                                                                  const char* eof = static_cast<const char*>(
                                                                      std::memchr(p, '\x1A', n));
                                                                  if (eof) {
                                                                      ended = true;
                                                                      n = static_cast<size_t>(eof - p);
                                                                  }
                                                                  // The callback returns false once the mark has been
                                                                  // seen or put fails.
                                                                  return put(p, n) && !ended;
                                                              });
                              if (e) return e;
                          }
                          // A failing final put is reported as disk full.
                          return put("\x1A", 1) ? uint16_t{0} : uint16_t{DOS_E_DISK_FULL};
                      })
                          ? 1
                          : 0);
    }

    int count = 0;
    for (const Source& s : sources) {
        std::string target;
        // In a directory the source keeps its name. "DOS" gives "DOS\A.TXT", a destination ending
        // in '\' or ':' is used as it ends, and "." gives the bare name.
        if (into_dir)
            target = (dest_dir == "." ? "" : (dest_dir.back() == '\\' || dest_dir.back() == ':' ? dest_dir : dest_dir + "\\")) + s.name;
        else if (!dest_pattern.empty())
            target = dest_dir + apply_template(s.name, dest_pattern);
        else
            target = dest;
        if (several) emit(upper(s.shown) + "\r\n");
        // A file that would be copied onto itself is refused, for that source only.
        if (same(s.path, target)) {
            emit("File cannot be copied onto itself\r\n");
            continue;
        }
        // The source is looked at first, so that a missing one is said before any question.
        DosFile probe;
        if (uint16_t e = drive::open_file(m_.drive_c, m_.dos.cwd, s.path, 0, probe)) {
            emit(file_error(e, s.shown) + "\r\n");
            continue;
        }
        if (!may_overwrite(target)) continue;
        // count grows only for completed writes, so skipped or failed files give status 1 when
        // none succeeded.
        if (write(target, [&](const drive::ChunkSink& put) {
                return drive::read_chunks(m_.drive_c, m_.dos.cwd, s.path, put);
            }))
            ++count;
    }
    return copied(count);
}

// ---- REN, DEL, MD, RD -----------------------------------------------------------------------------

int Interpreter::ren(const std::string& rest) {
    std::vector<std::string> p = parameters(rest);
    if (p.size() < 2) {
        emit("Required parameter missing\r\n");
        return 1;
    }
    if (p.size() > 2) {
        emit("Too many parameters - " + p[2] + "\r\n");
        return 1;
    }
    const std::string& from = p[0];
    const std::string& to = p[1];
    // The new name must be a bare name, so "REN A.TXT DOS\B.TXT" is refused.
    if (to.find_first_of("\\/:") != std::string::npos) {
        emit("Invalid parameter - " + to + "\r\n");
        return 1;
    }
    std::string dir_part, pattern;
    split_last_name(from, dir_part, pattern);
    if (!valid_pattern(pattern) || !valid_pattern(to) || !drive::valid_names(dir_part)) {
        // The message names the new name when it is the invalid one, else the old.
        emit("Invalid filename - " + (valid_pattern(to) ? from : to) + "\r\n");
        return 1;
    }
    drive::Listing listing;
    if (uint16_t e = drive::list_directory(m_.drive_c, m_.dos.cwd, dir_arg(dir_part), listing)) {
        emit(file_error(e, from) + "\r\n");
        return 1;
    }
    int done = 0, failed = 0;
    for (const drive::DirEntry& e : listing.entries) {
        if (e.is_dir || !matches(pattern, e.name)) continue;
        // The template is applied to each match: "REN *.TXT *.BAK" turns A.TXT into A.BAK. A
        // result that is not a valid name counts as path not found.
        std::string name = apply_template(e.name, to);
        uint16_t code = drive::valid_names(name)
                            ? drive::rename_file(m_.drive_c, m_.dos.cwd, full_path(listing.path, e.name),
                                                 full_path(listing.path, name))
                            : uint16_t{DOS_E_PATH_NOT_FOUND};
        if (code == 0) {
            ++done;
        } else {
            ++failed;
            // Access denied is shown with REN's duplicate-name wording; other codes use
            // file_error.
            emit(code == DOS_E_ACCESS_DENIED ? "Duplicate file name or file not found\r\n"
                                             : file_error(code, name) + "\r\n");
        }
    }
    // No match at all gives the same message. Status 0 needs at least one rename and no failure.
    if (done == 0 && failed == 0) emit("Duplicate file name or file not found\r\n");
    return done > 0 && failed == 0 ? 0 : 1;
}

int Interpreter::del(const std::string& rest) {
    std::string arg;
    if (!one_parameter(rest, arg)) return 1;
    std::string dir_part, pattern;
    drive::Resolved r;
    uint16_t e = has_wildcards(arg) ? 0 : drive::resolve(m_.drive_c, m_.dos.cwd, arg, r);
    // A plain name that is not an existing directory is deleted as one file. A resolve error, if
    // any, is reported in place of the deletion.
    if (!has_wildcards(arg) && !(e == 0 && r.exists && r.is_dir)) {
        // One file.
        if (e == 0) e = drive::delete_file(m_.drive_c, m_.dos.cwd, arg);
        if (e) {
            emit(file_error(e, arg) + "\r\n");
            return 1;
        }
        return 0;
    }
    // A directory name deletes all its files, so "DEL DOS" acts as "DEL DOS\*.*".
    if (r.is_dir) {   // a directory stands for all its files
        dir_part = arg + "\\";
        pattern = "*.*";
    } else {
        split_last_name(arg, dir_part, pattern);
    }
    if (!valid_pattern(pattern) || !drive::valid_names(dir_part)) {
        emit("Invalid filename - " + arg + "\r\n");
        return 1;
    }
    drive::Listing listing;
    if (uint16_t le = drive::list_directory(m_.drive_c, m_.dos.cwd, dir_arg(dir_part), listing)) {
        emit(file_error(le, arg) + "\r\n");
        return 1;
    }
    std::vector<std::string> names;
    for (const drive::DirEntry& entry : listing.entries)
        if (!entry.is_dir && matches(pattern, entry.name)) names.push_back(entry.name);
    // The question comes before the empty check, so "DEL *.*" asks even in an empty directory. Any
    // answer but Y ends with status 0 and nothing deleted.
    if (matches_everything(pattern) &&
        ask("All files in directory will be deleted!\r\nAre you sure (Y/N)?", "YN") != 'Y')
        return 0;
    if (names.empty()) {
        emit("File not found - " + arg + "\r\n");
        return 1;
    }
    int status = 0;
    // Every file is tried; a failure sets status 1, but the remaining files are still deleted.
    for (const std::string& name : names) {
        if (uint16_t de = drive::delete_file(m_.drive_c, m_.dos.cwd, full_path(listing.path, name))) {
            emit(file_error(de, upper(name)) + "\r\n");
            status = 1;
        }
    }
    return status;
}

int Interpreter::mkdir(const std::string& rest) {
    std::string name;
    if (!one_parameter(rest, name)) return 1;
    // Every failure of make_directory gives the same message.
    if (drive::make_directory(m_.drive_c, m_.dos.cwd, name) != 0) {
        emit("Unable to create directory\r\n");
        return 1;
    }
    return 0;
}

int Interpreter::rmdir(const std::string& rest) {
    std::string name;
    if (!one_parameter(rest, name)) return 1;
    drive::Resolved r;
    if (drive::resolve(m_.drive_c, m_.dos.cwd, name, r) == 0 && r.exists && r.is_dir) {
        // The current directory, or one that holds it.
        std::string target = upper(r.dos_path()), cwd = upper(m_.dos.cwd);
        // The root is always refused. The prefix test adds a backslash, so an ancestor of the
        // current directory is caught but a sibling such as "DOSX" next to "DOS" is not.
        if (r.root || cwd == target || cwd.rfind(target + "\\", 0) == 0) {
            emit("Attempt to remove current directory - " + name + "\r\n");
            return 1;
        }
    }
    // Every other failure shares this one message.
    if (drive::remove_directory(m_.drive_c, m_.dos.cwd, name) != 0) {
        emit("Invalid path, not directory,\r\nor directory not empty\r\n");
        return 1;
    }
    return 0;
}

}  // namespace sim::command
