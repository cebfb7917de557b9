// The standard files of drive C: and the layout of the program file.
#pragma once

#include <cstdint>
#include <string>

namespace sim {

constexpr uint16_t PROGRAM_HEADER_PARAGRAPHS = 0x20;     // 512-byte MZ header
constexpr uint16_t PROGRAM_FILE_ID = 0x5A3C;             // header checksum word at 12h
constexpr uint16_t RESIDENT_PART_SIZE = 1324;            // resident bytes of the load image
constexpr uint16_t RESIDENT_HOOK_OFFSET = 992;           // hook entry within the load image
constexpr uint16_t RESIDENT_SIGNATURE_OFFSET = RESIDENT_HOOK_OFFSET + 0x12F;

// The bytes of C:\OGXMODE.EXE as a new file holds them.
std::string program_file_image();
// The bytes of C:\OGXDIAG.EXE and C:\COMMAND.COM.
std::string diagnostics_file_image();
std::string command_file_image();

}  // namespace sim
