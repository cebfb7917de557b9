// A whole run of the program on a fresh machine: the input's first line is the command line, the
// bytes after it are the PC console bytes typed during the run (Enter 0Dh, Esc 1Bh, 00h plus a
// scan code for extended keys). However the run ends, the program file must still load, and its
// configuration block must verify or still be the block of a new file (whose checksum
// deliberately does not match).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/host/program_loader.h"
#include "records/config_block.h"
#include "records/resident_data.h"
#include "sim/store/program_file.h"

namespace {

constexpr size_t MAX_WORDS = 8;

void check_program_file(const std::filesystem::path& drive_c) {
    const std::string file = fuzz::read_file(drive_c / "OGXMODE.EXE");
    const std::vector<uint8_t> bytes(file.begin(), file.end());
    uint8_t part[host::RESIDENT_FILE_PART];
    std::string error;
    if (!host::extract_resident_part(bytes, part, error)) {
        fprintf(stderr, "C:\\OGXMODE.EXE no longer loads after the run: %s\n", error.c_str());
        std::abort();
    }
    const uint8_t* block = part + RESIDENT_HEAD_SIZE;
    static const std::string new_file = sim::program_file_image();
    static const std::vector<uint8_t> new_bytes(new_file.begin(), new_file.end());
    static uint8_t new_part[host::RESIDENT_FILE_PART];
    static const bool new_ready = host::extract_resident_part(new_bytes, new_part, error);
    if (new_ready && std::memcmp(block, new_part + RESIDENT_HEAD_SIZE, CONFIG_BLOCK_SIZE) == 0) return;
    uint8_t sum = 0;
    for (uint16_t i = 0; i < CONFIG_CHECKSUM_SPAN; ++i) sum = static_cast<uint8_t>(sum + block[i]);
    if (static_cast<uint8_t>(sum + block[offsetof(ConfigBlock, checksum)]) != 0) {
        fprintf(stderr, "the configuration block of C:\\OGXMODE.EXE does not verify after the run\n");
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static sim::Machine machine;
    static fuzz::QuietLink link;
    static const std::filesystem::path drive_c = fuzz::scratch() / "drive_c";

    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t end_of_line = input.find('\n');
    std::vector<std::string> words = fuzz::split_words(input.substr(0, end_of_line));
    if (words.size() > MAX_WORDS) words.resize(MAX_WORDS);

    fuzz::fresh_machine(machine, drive_c);
    machine.host = &link;
    if (end_of_line != std::string::npos)
        for (size_t i = end_of_line + 1; i < input.size(); ++i) machine.keys.push_back(static_cast<uint8_t>(input[i]));
    fuzz::run_program(machine, words);
    machine.host = nullptr;
    check_program_file(drive_c);
    return 0;
}
