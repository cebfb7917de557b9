// DOS names with wildcards, shared by DIR, COPY, REN and DEL: '*' and '?' in the last name of a
// path, matched as DOS matches blank-padded 8.3 names.
#pragma once

#include <string>

namespace sim::command {

bool has_wildcards(const std::string& s);
// Splits a path into its directory part ("DOS\", "C:\", "C:", "") and its last name.
void split_last_name(const std::string& arg, std::string& dir, std::string& name);
// Splits a name at its dot into name and extension.
void split_name(const std::string& name, std::string& base, std::string& ext);
// The directory part as a path the drive resolves ("" and "C:" are the current directory).
std::string dir_arg(const std::string& dir);
// A name with wildcards: DOS name characters, '*' and '?', at most one dot, not at the start.
bool valid_pattern(const std::string& name);
bool matches(const std::string& pattern, const std::string& name);
// Whether the pattern takes every name ("*.*", "????????.???").
bool matches_everything(const std::string& pattern);
// The new name of a file under a pattern of REN or COPY: '?' keeps the character of the old
// name, '*' the rest of the part, any other character replaces.
std::string apply_template(const std::string& name, const std::string& pattern);
// The full DOS path of an entry of a directory below C:\.
std::string full_path(const std::string& dir, const std::string& name);

}  // namespace sim::command
