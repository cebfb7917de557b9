// Loading the program as DOS would: the resident part of OGXMODE.EXE's load image is copied into
// the running program's memory (the core's `resident`).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace host {

// Bytes of the load image that the program file contributes to `resident`: the 32-byte head (timing
// register list) and the configuration block.
constexpr size_t RESIDENT_FILE_PART = 32 + 772;

// Finds the resident part in an MZ image held in memory and copies RESIDENT_FILE_PART bytes of it to
// out. On a damaged image returns false with a message naming the fault; out is then untouched.
bool extract_resident_part(const std::vector<uint8_t>& file, uint8_t* out, std::string& error);

// Reads the program file and copies its resident part into `resident`. False with a message when
// the file is missing, unreadable or not a loadable program; `resident` is then untouched.
bool load_program(const std::filesystem::path& file, std::string& error);

// The program file in the drive folder: C:\OGXMODE.EXE, found whatever the case of its host name.
std::filesystem::path program_file(const std::filesystem::path& drive_c);

}  // namespace host
