// The header of a DOS MZ executable, read the one way DOS's EXEC and the host's program loader
// both read it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sim {

constexpr size_t MZ_HEADER_FIELDS = 0x1C;   // the header's fixed part, up to the overlay number

// A little-endian word of a file held in memory.
inline uint16_t word_at(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)); }

// "MZ" or "ZM" at the start: the file is an MZ executable (anything else DOS runs as a .COM image).
bool has_mz_signature(const uint8_t* bytes, size_t size);

struct MzHeader {
    uint16_t last_page_bytes = 0;    // 02h: bytes in the last 512-byte page, 0 for a whole page
    uint16_t pages = 0;              // 04h: 512-byte pages of the file, header included
    uint16_t relocations = 0;        // 06h
    uint16_t header_paragraphs = 0;  // 08h
    uint16_t min_extra = 0;          // 0Ah: paragraphs needed beyond the image
    uint16_t max_extra = 0;          // 0Ch: paragraphs wanted beyond the image
    uint16_t ss = 0, sp = 0;         // 0Eh, 10h: relative to the load segment
    uint16_t checksum = 0;           // 12h
    uint16_t ip = 0, cs = 0;         // 14h, 16h
    uint16_t relocation_table = 0;   // 18h: file offset of the relocation records

    uint32_t file_bytes = 0;         // what the page counts give
    uint32_t header_bytes = 0;
    // The header promises more than the file holds. DOS loads what there is; a file that is meant
    // to be whole (the program file) is refused.
    bool truncated = false;

    uint32_t image_bytes() const { return file_bytes - header_bytes; }
};

// Reads and checks the header of a file of `size` bytes, of which `bytes` holds at least the first
// MZ_HEADER_FIELDS (or all, where there are fewer): the signature, page counts that describe a
// file, a header size that covers the fixed fields and lies within the file, a relocation table
// within the file. False with a message naming the fault; `header` is then unspecified.
bool read_mz_header(const uint8_t* bytes, size_t size, MzHeader& header, std::string& error);

// "truncated (the header gives N bytes, the file has M)".
std::string truncation_text(const MzHeader& header, size_t size);

}  // namespace sim
