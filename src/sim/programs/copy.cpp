// COPY: files onto files, into a directory, under a name pattern, several joined into one, or the
// lines typed at the console into a file; with DOS's messages and its question before a file is
// overwritten. The bytes always go in chunks, so a file of any size copies in little memory.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sim/dos/dos.h"
#include "sim/dos/drive.h"
#include "sim/machine/machine.h"
#include "sim/programs/interpreter.h"
#include "sim/programs/wildcards.h"

namespace sim::command {

// What a COPY command line asks for, and what it comes to on the drive.
struct CopyPlan {
    struct Source {
        std::string path;    // full DOS path
        std::string shown;   // as the messages name it
        std::string name;    // the entry's own name, for a target in a directory or under a pattern
    };
    std::string source_list;            // "A+B+C" as written
    std::string dest;                   // the destination as written ("" = the current directory)
    bool ask_overwrite = false;         // the question before an existing file is replaced
    std::vector<std::string> parts;     // the source list split at '+'
    std::vector<Source> sources;
    bool several = false;               // more than one source file: each is named as it goes
    bool from_console = false;          // the source is CON
    // The destination: a directory, a name pattern, one file (into which several sources are
    // joined), or the current directory.
    std::string dest_dir, dest_pattern;
    bool into_dir = false, joined = false;
};

int Interpreter::copy(const std::string& rest) {
    CopyPlan plan;
    if (!copy_arguments(rest, plan)) return 1;
    copy_sources(plan);
    if (plan.from_console) return files_copied(copy_from_console(plan));
    if (plan.sources.empty() || !copy_destination(plan)) return files_copied(0);
    return files_copied(plan.joined ? copy_joined(plan) : copy_one_by_one(plan));
}

int Interpreter::files_copied(int count) {
    char text[64];
    std::snprintf(text, sizeof text, "%9d file(s) copied\r\n", count);
    emit(text);
    return count > 0 ? 0 : 1;
}

// The source list, the destination and the switches; false with the message shown.
bool Interpreter::copy_arguments(const std::string& rest, CopyPlan& plan) {
    plan.ask_overwrite = interactive_;
    std::vector<std::string> words;
    for (const std::string& word : parameters_and_switches(rest)) {
        if (word[0] != '/') {
            // "A + B" written with blanks is one source list.
            if (!words.empty() && (word[0] == '+' || words.back().back() == '+'))
                words.back() += word;
            else
                words.push_back(word);
            continue;
        }
        std::string s = upper(word);
        if (s == "/Y") plan.ask_overwrite = false;
        else if (s == "/-Y") plan.ask_overwrite = true;
        else if (s != "/A" && s != "/B" && s != "/V") {
            emit("Invalid switch - " + word + "\r\n");
            return false;
        }
    }
    if (words.empty()) {
        emit("Required parameter missing\r\n");
        return false;
    }
    if (words.size() > 2) {
        emit("Too many parameters - " + words[2] + "\r\n");
        return false;
    }
    plan.source_list = words[0];
    plan.dest = words.size() > 1 ? words[1] : "";
    size_t at = 0;
    while (at <= plan.source_list.size()) {
        size_t plus = plan.source_list.find('+', at);
        if (plus == std::string::npos) plus = plan.source_list.size();
        if (plus > at) plan.parts.push_back(plan.source_list.substr(at, plus - at));
        at = plus + 1;
    }
    if (plan.parts.empty()) {
        emit("Required parameter missing\r\n");
        return false;
    }
    return true;
}

// The source files: named ones, those matching a wildcard, the files of a directory, or the
// console. A part that names nothing is said and left out.
void Interpreter::copy_sources(CopyPlan& plan) {
    plan.several = plan.parts.size() > 1;
    for (const std::string& part : plan.parts) {
        std::string dir_part, pattern;
        drive::Resolved r;
        if (!has_wildcards(part)) {
            uint16_t e = drive::resolve(m_.drive_c, m_.dos.cwd, part, r);
            if (e == 0 && r.device_con) {
                if (plan.parts.size() > 1) continue;
                plan.from_console = true;
                return;
            }
            if (e == 0 && r.exists && r.is_dir) {
                dir_part = part + "\\";
                pattern = "*.*";
                plan.several = true;
            } else if (e == 0 && r.exists && !r.special && !r.device_nul) {
                plan.sources.push_back({"C:\\" + r.dos_path(), part, r.name});
                continue;
            } else {
                emit(file_error(e ? e : uint16_t{DOS_E_FILE_NOT_FOUND}, part) + "\r\n");
                continue;
            }
        } else {
            split_last_name(part, dir_part, pattern);
            plan.several = true;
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
        size_t before = plan.sources.size();
        for (const drive::DirEntry& e : listing.entries)
            if (!e.is_dir && matches(pattern, e.name))
                plan.sources.push_back({full_path(listing.path, e.name), dir_part + upper(e.name), e.name});
        if (plan.sources.size() == before) emit("File not found - " + part + "\r\n");
    }
}

// Where the sources go; false with the message shown.
bool Interpreter::copy_destination(CopyPlan& plan) {
    const std::string& dest = plan.dest;
    if (dest.empty()) {
        plan.into_dir = true;
        plan.dest_dir = ".";
        plan.joined = plan.parts.size() > 1;
        return true;
    }
    if (has_wildcards(dest)) {
        split_last_name(dest, plan.dest_dir, plan.dest_pattern);
        if (!valid_pattern(plan.dest_pattern)) {
            emit("Invalid filename - " + dest + "\r\n");
            return false;
        }
        return true;
    }
    drive::Resolved d;
    uint16_t e = drive::resolve(m_.drive_c, m_.dos.cwd, dest, d);
    if (e == 0 && d.exists && d.is_dir) {
        plan.into_dir = true;
        plan.dest_dir = dest;
    } else if (e != 0) {
        emit(file_error(e, dest) + "\r\n");
        return false;
    } else if (dest.back() == '\\' || dest.back() == '/') {
        emit("Invalid directory\r\n");
        return false;
    } else {
        plan.joined = plan.several;
    }
    return true;
}

// Lines typed until Ctrl-Z or F6 become the file; the number of files copied (0 or 1).
int Interpreter::copy_from_console(const CopyPlan& plan) {
    std::string data, line;
    for (;;) {
        if (!read_line(line, true)) return 0;
        size_t eof = line.find('\x1A');
        if (eof != std::string::npos) {
            data += line.substr(0, eof);
            break;
        }
        data += line + "\r\n";
    }
    if (plan.dest.empty()) {
        emit("File cannot be copied onto itself\r\n");
        return 0;
    }
    drive::Resolved d;
    if (drive::resolve(m_.drive_c, m_.dos.cwd, plan.dest, d) == 0 && d.device_con) {
        emit(data);
        return 1;
    }
    if (uint16_t e = drive::write_all(m_.drive_c, m_.dos.cwd, plan.dest, data + "\x1A")) {
        emit(file_error(e, plan.dest) + "\r\n");
        return 0;
    }
    return 1;
}

// Whether the two paths name the same existing file.
bool Interpreter::same_file(const std::string& a, const std::string& b) {
    drive::Resolved ra, rb;
    if (drive::resolve(m_.drive_c, m_.dos.cwd, a, ra) || drive::resolve(m_.drive_c, m_.dos.cwd, b, rb)) return false;
    return ra.exists && rb.exists && !ra.device_nul && !ra.device_con && upper(ra.dos_path()) == upper(rb.dos_path());
}

// Asks before an existing file is replaced (unless told not to, or answered All once).
bool Interpreter::may_overwrite(CopyPlan& plan, const std::string& target) {
    if (!plan.ask_overwrite) return true;
    drive::Resolved t;
    // Only an entry DOS shows is asked about: a link or a FIFO is refused when written.
    if (drive::resolve(m_.drive_c, m_.dos.cwd, target, t) || !t.exists || t.special || t.device_nul ||
        t.device_con)
        return true;
    std::string name = upper(target.substr(target.find_last_of("\\/:") + 1));
    char answer = ask("Overwrite " + name + " (Yes/No/All)?", "YNA");
    if (answer == 'A') plan.ask_overwrite = false;
    return answer != 'N';
}

// The bytes that `produce` hands go to the target (the console for CON); false with the message
// shown.
bool Interpreter::copy_stream(const std::string& target, const drive::ChunkSource& produce) {
    drive::Resolved t;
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
}

// Several sources into one file: text joined up to each end-of-file mark, closed with one. The
// number of files copied (0 or 1).
int Interpreter::copy_joined(CopyPlan& plan) {
    std::string target = plan.dest.empty() ? plan.sources.front().path : plan.dest;
    std::vector<const CopyPlan::Source*> used;
    for (size_t i = 0; i < plan.sources.size(); ++i) {
        const CopyPlan::Source& s = plan.sources[i];
        if (i > 0 && same_file(s.path, target)) {
            emit("Content of destination lost before copy\r\n");
            continue;
        }
        drive::Resolved r;
        if (uint16_t e = drive::resolve(m_.drive_c, m_.dos.cwd, s.path, r); e || !r.exists || r.is_dir || r.special) {
            emit(file_error(e ? e : (r.exists ? uint16_t{DOS_E_ACCESS_DENIED} : uint16_t{DOS_E_FILE_NOT_FOUND}),
                            s.shown) +
                 "\r\n");
            continue;
        }
        emit(upper(s.shown) + "\r\n");
        used.push_back(&s);
    }
    if (used.empty()) return 0;
    if (!same_file(plan.sources.front().path, target) && !may_overwrite(plan, target)) return 0;
    auto join = [&](const drive::ChunkSink& put) {
        for (const CopyPlan::Source* s : used) {
            bool ended = false;
            uint16_t e = drive::read_chunks(m_.drive_c, m_.dos.cwd, s->path, [&](const char* p, size_t n) {
                const char* eof = static_cast<const char*>(std::memchr(p, '\x1A', n));
                if (eof) {
                    ended = true;
                    n = static_cast<size_t>(eof - p);
                }
                return put(p, n) && !ended;
            });
            if (e) return e;
        }
        return put("\x1A", 1) ? uint16_t{0} : uint16_t{DOS_E_DISK_FULL};
    };
    return copy_stream(target, join) ? 1 : 0;
}

// Each source onto its own target, byte for byte; the number of files copied.
int Interpreter::copy_one_by_one(CopyPlan& plan) {
    int count = 0;
    for (const CopyPlan::Source& s : plan.sources) {
        std::string target;
        if (plan.into_dir) {
            const std::string& dir = plan.dest_dir;
            target = (dir == "." ? "" : (dir.back() == '\\' || dir.back() == ':' ? dir : dir + "\\")) + s.name;
        } else if (!plan.dest_pattern.empty()) {
            target = plan.dest_dir + apply_template(s.name, plan.dest_pattern);
        } else {
            target = plan.dest;
        }
        if (plan.several) emit(upper(s.shown) + "\r\n");
        if (same_file(s.path, target)) {
            emit("File cannot be copied onto itself\r\n");
            continue;
        }
        // The source is looked at first, so that a missing one is said before any question.
        DosFile probe;
        if (uint16_t e = drive::open_file(m_.drive_c, m_.dos.cwd, s.path, 0, probe)) {
            emit(file_error(e, s.shown) + "\r\n");
            continue;
        }
        if (!may_overwrite(plan, target)) continue;
        if (copy_stream(target, [&](const drive::ChunkSink& put) {
                return drive::read_chunks(m_.drive_c, m_.dos.cwd, s.path, put);
            }))
            ++count;
    }
    return count;
}

}  // namespace sim::command
