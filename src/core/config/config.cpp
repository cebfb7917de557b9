// The configuration block's checksum, its write-back into the program's own executable, the file's
// identifier, and the backup that a refused save goes back to. Saving with the user's say (the
// prompt, the error box) is ui/config_save.
#include "config/config.h"

#include "hw/dos.h"
#include "records/resident_data.h"
#include "records/run_state.h"
#include "timing/apply.h"
#include "timing/tables.h"

namespace {

// The resident part starts the load image; the block follows its 32-byte head.
constexpr uint32_t RESIDENT_OFFSET_IN_IMAGE = 0;
constexpr uint16_t MZ_HEADER_READ = 10;         // signature, last-page bytes, pages, relocations, header size
constexpr uint16_t DOS_ERROR_READ_FAULT = 0x1E;

uint8_t backup_buffer[CONFIG_BACKUP_SIZE];

uint16_t word_at(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Where the block lies in the open program file, after checking that the file is an executable image
// whose load image holds the block, its resident part headed by the timing register list.
// False when the file cannot hold our block; nothing is written then.
bool locate_block(uint16_t handle, uint32_t* position) {
    uint8_t header[MZ_HEADER_READ];
    uint16_t done = 0;
    if (dos_seek(handle, DOS_SEEK_SET, 0, nullptr) || dos_read(handle, header, sizeof header, &done) ||
        done != sizeof header)
        return false;
    bool signature = (header[0] == 'M' && header[1] == 'Z') || (header[0] == 'Z' && header[1] == 'M');
    if (!signature) return false;

    uint32_t file_size = 0;
    if (dos_seek(handle, DOS_SEEK_END, 0, &file_size)) return false;
    uint16_t last_page_bytes = word_at(header + 2);
    uint16_t pages = word_at(header + 4);
    uint32_t image_end = static_cast<uint32_t>(pages) * 512;
    if (last_page_bytes != 0) {
        if (last_page_bytes > 511 || pages == 0) return false;
        image_end -= 512 - last_page_bytes;
    }
    if (image_end > file_size) image_end = file_size;

    uint32_t resident_start = static_cast<uint32_t>(word_at(header + 8)) * 16 + RESIDENT_OFFSET_IN_IMAGE;
    uint32_t block_start = resident_start + RESIDENT_HEAD_SIZE;
    if (block_start + CONFIG_BLOCK_SIZE > image_end) return false;

    uint8_t list[sizeof resident.timing_register_list];
    if (dos_seek(handle, DOS_SEEK_SET, static_cast<int32_t>(resident_start), nullptr) ||
        dos_read(handle, list, sizeof list, &done) || done != sizeof list)
        return false;
    for (uint16_t i = 0; i < sizeof list; ++i)
        if (list[i] != resident.timing_register_list[i]) return false;

    *position = block_start;
    return true;
}

}  // namespace

bool verify_and_update_checksum() {
    ConfigBlock& block = config_block();
    const uint8_t* bytes = block.bytes();
    uint8_t sum = 0;
    for (uint16_t i = 0; i < CONFIG_CHECKSUM_SPAN; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
    uint8_t checksum = static_cast<uint8_t>(0 - sum);
    bool differed = block.checksum != checksum;
    block.checksum = checksum;
    return differed;
}

// Writes the block in place. Every failure closes the file; a file that is not our executable, or
// too short to hold the block, is left exactly as it was; a write that stores fewer bytes than the
// block is a failure.
bool write_configuration_block() {
    uint16_t handle = 0;
    if (dos_open(run_state.program_path, DOS_READ_WRITE, &handle)) return true;

    uint32_t position = 0;
    bool ok = locate_block(handle, &position);
    if (ok) ok = dos_seek(handle, DOS_SEEK_SET, static_cast<int32_t>(position), nullptr) == 0;
    if (ok) {
        uint16_t done = 0;
        ok = dos_write(handle, config_block().bytes(), CONFIG_BLOCK_SIZE, &done) == 0 &&
             done == CONFIG_BLOCK_SIZE;
    }
    if (dos_close(handle)) ok = false;
    return !ok;
}

uint16_t read_file_id() {
    uint16_t handle = 0;
    uint16_t error = dos_open(run_state.program_path, DOS_READ_WRITE, &handle);
    if (error) return error;
    uint8_t id[2] = {0, 0};
    uint16_t done = 0;
    error = dos_seek(handle, DOS_SEEK_SET, 0x12, nullptr);
    if (!error) error = dos_read(handle, id, sizeof id, &done);
    // A file too short to hold the field has no identifier: report it as a read fault.
    if (!error && done != sizeof id) error = DOS_ERROR_READ_FAULT;
    uint16_t close_error = dos_close(handle);
    if (error) return error;
    if (close_error) return close_error;
    return word_at(id);
}

void backup_configuration() {
    const uint8_t* bytes = config_block().bytes();
    for (uint16_t i = 0; i < CONFIG_BACKUP_SIZE; ++i) backup_buffer[i] = bytes[i];
}

void restore_configuration() {
    uint8_t* bytes = config_block().bytes();
    for (uint16_t i = 0; i < CONFIG_BACKUP_SIZE; ++i) bytes[i] = backup_buffer[i];
}

// A monitor number that names nothing is damage of the same kind as a wrong checksum: it falls back
// to the first monitor, which is what a new program file holds. Number 28 stays: it has no record,
// but the report knows it (every mode listed), so a file may carry it; its timings are rebuilt,
// where needed, from the first monitor's class.
bool repair_configuration() {
    ConfigBlock& block = config_block();
    bool altered = verify_and_update_checksum();
    if (block.monitor_index > REPORT_ALL_MONITOR) {
        block.monitor_index = 0;
        altered = true;
    }
    if (altered) apply_timing_class(monitor_record(block.monitor_index).timing_class);
    return altered;
}
