// Loading the program as DOS would: the resident part of OGXMODE.EXE's load image is copied into
// the running program's memory (the core's `resident`).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "records/resident_data.h"

namespace host {

// Bytes of the load image that the program file contributes to `resident`: the whole resident part
// (timing register list, configuration block, mode map, saved handler, current entry, the video hook,
// the signature record).
constexpr size_t RESIDENT_FILE_PART = sizeof(ResidentData);
// Of these, the ones that a program file of another build still contributes: the head and the
// configuration block.
constexpr size_t RESIDENT_CONFIG_PART = RESIDENT_HEAD_SIZE + sizeof(ConfigBlock);

// Finds the resident part in an MZ image held in memory and copies RESIDENT_FILE_PART bytes of it to
// out. On a damaged image returns false with a message naming the fault; out is then untouched.
bool extract_resident_part(const std::vector<uint8_t>& file, uint8_t* out, std::string& error);

// The whole file. Non-blocking, and only a regular file is read: a FIFO or a device in the file's
// place would otherwise hold the run for ever. False with a message naming the file.
bool read_program_file(const std::filesystem::path& file, std::vector<uint8_t>& data, std::string& error);

// Reads the program file and copies its resident part into `resident`. False with a message when
// the file is missing, unreadable or not a loadable program; `resident` is then untouched.
// A file whose video hook is not this build's (the generated stand-in of older machines, another
// build) gives only its configuration; the rest stays this build's, and `notice` says so.
bool load_program(const std::filesystem::path& file, std::string& error, std::string* notice = nullptr);

// The monitor the configuration block of the program file names (its monitor_index), read from the
// file as it stands. False with a message when the file cannot be read or is not a loadable program.
bool configured_monitor(const std::filesystem::path& drive_c, uint8_t& monitor, std::string& error);

// The program file in the drive folder: C:\OGXMODE.EXE, found whatever the case of its host name.
std::filesystem::path program_file(const std::filesystem::path& drive_c);

// What tells a rewritten program file from the one a run began with (its inode, size and change
// time), or "" when there is none.
std::string program_file_stamp(const std::filesystem::path& drive_c);

}  // namespace host
