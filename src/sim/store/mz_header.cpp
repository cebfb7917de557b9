/*
 * Reads the fixed header fields of an MZ executable and then checks them in order: signature, page
 * counts, header size, and where the header and relocation table lie. Each check that fails
 * returns false with a message naming the fault. A file shorter than its page counts promise is
 * reported as truncated, not as damaged.
 */
#include "sim/store/mz_header.h"

namespace sim {

bool has_mz_signature(const uint8_t* bytes, size_t size) {
    return size >= 2 && ((bytes[0] == 'M' && bytes[1] == 'Z') || (bytes[0] == 'Z' && bytes[1] == 'M'));
}

std::string truncation_text(const MzHeader& h, size_t size) {
    return "truncated (the header gives " + std::to_string(h.file_bytes) + " bytes, the file has " +
           std::to_string(size) + ")";
}

bool read_mz_header(const uint8_t* bytes, size_t size, MzHeader& h, std::string& error) {
    if (size < MZ_HEADER_FIELDS) {
        error = "too short to be a program (" + std::to_string(size) + " bytes)";
        return false;
    }
    if (!has_mz_signature(bytes, size)) {
        error = "not an MZ executable";
        return false;
    }
    h.last_page_bytes = word_at(bytes + 0x02);
    h.pages = word_at(bytes + 0x04);
    h.relocations = word_at(bytes + 0x06);
    h.header_paragraphs = word_at(bytes + 0x08);
    h.min_extra = word_at(bytes + 0x0A);
    h.max_extra = word_at(bytes + 0x0C);
    h.ss = word_at(bytes + 0x0E);
    h.sp = word_at(bytes + 0x10);
    h.checksum = word_at(bytes + 0x12);
    h.ip = word_at(bytes + 0x14);
    h.cs = word_at(bytes + 0x16);
    h.relocation_table = word_at(bytes + 0x18);
    // A count of zero pages describes no file, and a last-page count of 512 or more cannot be the
    // remainder of a 512-byte page.
    if (h.pages == 0 || h.last_page_bytes >= 512) {
        error = "damaged header (page count " + std::to_string(h.pages) + ", bytes in last page " +
                std::to_string(h.last_page_bytes) + ")";
        return false;
    }
    // For example, 3 pages with 100 bytes in the last give 2 * 512 + 100 = 1124 bytes; with 0 in
    // the last, all three pages are whole and give 1536.
    h.file_bytes = (static_cast<uint32_t>(h.pages) - 1) * 512 + (h.last_page_bytes ? h.last_page_bytes : 512);
    h.header_bytes = static_cast<uint32_t>(h.header_paragraphs) * 16;
    h.truncated = h.file_bytes > size;
    // The header must cover the 1Ch fixed bytes, which means at least two paragraphs, and must not
    // reach past what the page counts give.
    if (h.header_bytes < MZ_HEADER_FIELDS || h.header_bytes > h.file_bytes) {
        error = "damaged header (header size " + std::to_string(h.header_bytes) + " bytes)";
        return false;
    }
    // A header or relocation table past the end of a file that is shorter than its header says:
    // the file was cut short.
    const bool header_outside = h.header_bytes > size;
    // Widened before adding, so even 65535 records at offset FFFFh cannot wrap.
    const bool table_outside = static_cast<size_t>(h.relocation_table) + h.relocations * 4u > size;
    if ((header_outside || table_outside) && h.truncated) {
        error = truncation_text(h, size);
        return false;
    }
    // Reached only when the file is as long as its header says, so a table outside it is a damaged
    // header rather than a cut-short file.
    if (table_outside) {
        error = "damaged header (" + std::to_string(h.relocations) + " relocations at offset " +
                std::to_string(h.relocation_table) + ", past the end of the file)";
        return false;
    }
    return true;
}

}  // namespace sim
