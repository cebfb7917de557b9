// The standard files of drive C: and the layout of the program file.
#pragma once

#include <cstdint>
#include <string>

namespace sim {

constexpr uint16_t RESIDENT_PART_SIZE = 1324;            // resident bytes of the load image
constexpr uint16_t RESIDENT_HOOK_OFFSET = 992;           // hook entry within the load image
constexpr uint16_t RESIDENT_SIGNATURE_OFFSET = RESIDENT_HOOK_OFFSET + 0x12F;

// The bytes of C:\OGXMODE.EXE as a new file holds them: the DOS build of the program, carried in
// the host binaries.
std::string program_file_image();
// Its identifier, the header checksum word at 12h.
uint16_t program_file_id();
// The bytes of C:\OGXDIAG.EXE and C:\COMMAND.COM.
std::string diagnostics_file_image();
std::string command_file_image();

}  // namespace sim
