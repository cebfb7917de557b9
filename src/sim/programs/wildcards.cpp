// DOS names with wildcards ('*' and '?' in the last name of a path), as DIR, COPY, REN and DEL
// read them.
#include "sim/programs/wildcards.h"

#include <algorithm>
#include <string>

#include "sim/dos/drive.h"
#include "sim/programs/interpreter.h"   // upper

namespace sim::command {
namespace {

// Only ASCII letters are folded, so matching is case-blind for them alone.
char up(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// One part (name or extension) against its pattern, as DOS compares blank-padded names: '?' takes
// one character or the padding, '*' the rest of the part.
bool match_part(const std::string& pattern, const std::string& part) {
    size_t s = 0;
    for (char p : pattern) {
        if (p == '*') return true;
        if (p == '?') {
            if (s < part.size()) ++s;
            continue;
        }
        if (s >= part.size() || up(p) != up(part[s])) return false;
        ++s;
    }
    return s == part.size();
}

}  // namespace

// Only the first dot splits: "A.B.C" gives base "A" and extension "B.C".
void split_name(const std::string& name, std::string& base, std::string& ext) {
    size_t dot = name.find('.');
    base = dot == std::string::npos ? name : name.substr(0, dot);
    ext = dot == std::string::npos ? "" : name.substr(dot + 1);
}

bool has_wildcards(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// The separator stays with the directory: "C:X.TXT" gives "C:" and "X.TXT".
void split_last_name(const std::string& arg, std::string& dir, std::string& name) {
    size_t at = arg.find_last_of("\\/:");
    dir = at == std::string::npos ? "" : arg.substr(0, at + 1);
    name = at == std::string::npos ? arg : arg.substr(at + 1);
}

std::string dir_arg(const std::string& dir) {
    // The comparison goes through upper, so "c:" also means the current directory.
    if (dir.empty() || upper(dir) == "C:") return ".";
    return dir;
}

// The wildcards become a letter so that drive::valid_names checks the rest: "*.B?T" is checked as
// "X.BXT". A leading or second dot fails first.
bool valid_pattern(const std::string& name) {
    if (name.empty() || name[0] == '.' || std::count(name.begin(), name.end(), '.') > 1) return false;
    std::string plain = name;
    for (char& c : plain)
        if (c == '*' || c == '?') c = 'X';
    return drive::valid_names(plain);
}

// Name and extension match separately, so "*" accepts only names without an extension.
bool matches(const std::string& pattern, const std::string& name) {
    std::string pb, pe, nb, ne;
    split_name(pattern, pb, pe);
    split_name(name, nb, ne);
    return match_part(pb, nb) && match_part(pe, ne);
}

// This is true for "*.*" or for all-'?' parts filling eight and three. "*" alone lacks the dot.
bool matches_everything(const std::string& pattern) {
    std::string base, ext;
    split_name(pattern, base, ext);
    auto all = [](const std::string& part, size_t width) {
        return part == "*" || (part.size() >= width && part.find_first_not_of('?') == std::string::npos);
    };
    return all(base, 8) && all(ext, 3) && pattern.find('.') != std::string::npos;
}

std::string apply_template(const std::string& name, const std::string& pattern) {
    std::string nb, ne, pb, pe;
    split_name(name, nb, ne);
    split_name(pattern, pb, pe);
    auto part = [](const std::string& src, const std::string& pat) {
        std::string out;
        for (size_t i = 0; i < pat.size(); ++i) {
            if (pat[i] == '*') {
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
    return ext.empty() ? base : base + "." + ext;
}

// ("DOS", "A.COM") gives "C:\DOS\A.COM", and an empty dir gives the root.
std::string full_path(const std::string& dir, const std::string& name) {
    return "C:\\" + (dir.empty() ? name : dir + "\\" + name);
}

}  // namespace sim::command
