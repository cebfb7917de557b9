// The program file as DOS would find it on drive C:: loading its resident part, the start-up
// checks that repair a damaged configuration block, and the save that writes the block back.
//
// A file that does not load is refused with a message and leaves the resident part untouched. A
// file that loads goes through runs that read its identifier, save a memory clock and confirm a
// pending save; every save must keep the file's size and every byte outside the block, and a
// block that was written must verify.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/host/program_loader.h"
#include "records/config_block.h"
#include "records/resident_data.h"

namespace {

[[noreturn]] void fail(const char* what) {
    fprintf(stderr, "%s\n", what);
    std::abort();
}

// Where the loader finds the block: header paragraphs * 16 + the resident head.
size_t block_offset(const std::string& file) {
    const size_t paragraphs = static_cast<uint8_t>(file[8]) | (static_cast<uint8_t>(file[9]) << 8);
    return paragraphs * 16 + RESIDENT_HEAD_SIZE;
}

void check_after_run(const std::string& before, const std::string& after) {
    if (after.size() != before.size()) fail("a run changed the size of the program file");
    const size_t at = block_offset(before);
    for (size_t i = 0; i < before.size(); ++i)
        if (before[i] != after[i] && (i < at || i >= at + CONFIG_BLOCK_SIZE))
            fail("a run changed the program file outside its configuration block");
    if (after.compare(at, CONFIG_BLOCK_SIZE, before, at, CONFIG_BLOCK_SIZE) == 0) return;
    uint8_t sum = 0;
    for (size_t i = 0; i < CONFIG_CHECKSUM_SPAN; ++i) sum = static_cast<uint8_t>(sum + after[at + i]);
    if (static_cast<uint8_t>(sum + after[at + offsetof(ConfigBlock, checksum)]) != 0)
        fail("a saved configuration block does not verify");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static sim::Machine machine;
    static fuzz::QuietLink link;
    static const std::filesystem::path drive_c = fuzz::scratch() / "drive_c";

    fuzz::fresh_machine(machine, drive_c);
    const std::filesystem::path program = drive_c / "OGXMODE.EXE";
    const std::string image(reinterpret_cast<const char*>(data), size);
    fuzz::write_file(program, image);

    static ResidentData before;
    std::memcpy(static_cast<void*>(&before), &resident, sizeof resident);
    std::string error;
    if (!host::load_program(program, error)) {
        if (error.empty()) fail("a refused program file came without a message");
        if (std::memcmp(static_cast<const void*>(&before), &resident, sizeof resident) != 0)
            fail("a refused program file changed the resident part");
        return 0;
    }

    machine.host = &link;
    static const std::vector<std::vector<std::string>> runs = {
        {"CHKSUM"}, {"MCLK", "50"}, {"COLOR"}, {"TELL"},
    };
    for (const auto& words : runs) {
        const std::string file_before = fuzz::read_file(program);
        machine.keys.clear();
        for (int i = 0; i < 4; ++i) machine.keys.push_back(0x0D);   // Enter at every question
        fuzz::run_program(machine, words);
        check_after_run(file_before, fuzz::read_file(program));
    }
    machine.host = nullptr;
    return 0;
}
