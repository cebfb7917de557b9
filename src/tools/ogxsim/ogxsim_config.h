// ogxsim's commands on program files: config, modeline and floppy.
#pragma once

#include <cstdio>
#include <string>

namespace tools {

// Runs the command when `name` is one of these; false (code untouched) when it is not.
bool run_file_command(const std::string& name, int argc, char** argv, int& code);
// Their lines of the general usage text.
void file_commands_usage(FILE* out);

}  // namespace tools
