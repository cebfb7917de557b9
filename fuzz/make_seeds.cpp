// Writes seeds in the formats of this build into a corpus folder (fuzz/run.sh calls it): machine
// state files of a few machines (without their closing checksum, as fuzz_state_file takes them)
// and the program file as a new drive holds it; small ones of each (a state without memory pages, a
// program file of header and resident part only) are the committed seeds of fuzz/corpus.
//   fuzz_make_seeds CORPUS_ROOT     writes CORPUS_ROOT/state_file/* and CORPUS_ROOT/program_file/*
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/host/platform_host.h"
#include "sim/store/program_file.h"
#include "sim/store/store.h"

namespace fs = std::filesystem;

namespace {

void write(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The state file of a fresh machine of that configuration, after one BIOS mode set.
std::string state_of(const sim::BoardConfig& config, uint8_t mode, const fs::path& scratch) {
    fs::remove_all(scratch);
    std::string bytes;
    {
        sim::MachineDir dir(scratch);
        sim::Machine machine;
        dir.create(config, machine);
        host::bind(&machine);
        sim::Regs r{};
        r.ax = mode;
        machine.int10(r);
        host::bind(nullptr);
        dir.save(machine);
        bytes = slurp(scratch / "state");
    }
    fs::remove_all(scratch);
    return bytes.substr(0, bytes.size() - 4);
}

// The state of a fresh machine with both memories emptied and C:\DOS as its current directory:
// small, and it loads.
std::string no_memory_state(const fs::path& scratch) {
    fs::remove_all(scratch);
    std::string bytes;
    {
        sim::MachineDir dir(scratch);
        sim::Machine machine;
        dir.create(sim::BoardConfig{}, machine);
        sim::ZeroBuffer memory(machine.memory.size());
        machine.memory.swap(memory);
        sim::ZeroBuffer vram(machine.vram.size());
        machine.vram.swap(vram);
        machine.dos.cwd = "DOS";
        dir.save(machine);
        bytes = slurp(scratch / "state");
    }
    fs::remove_all(scratch);
    return bytes.substr(0, bytes.size() - 4);
}

void put16(std::string& s, size_t at, size_t value) {
    s[at] = static_cast<char>(value & 0xFF);
    s[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// The program file cut down to a 32-byte header and the resident part of its load image.
std::string compact_program_file() {
    const std::string full = sim::program_file_image();
    const size_t header = static_cast<size_t>(static_cast<uint8_t>(full[8]) | (static_cast<uint8_t>(full[9]) << 8)) * 16;
    std::string file = full.substr(0, 32) + full.substr(header, sim::RESIDENT_PART_SIZE);
    put16(file, 2, file.size() % 512);
    put16(file, 4, (file.size() + 511) / 512);
    put16(file, 6, 0);        // no relocations
    put16(file, 8, 2);        // header paragraphs
    put16(file, 0x18, 0x1C);  // relocation table offset
    return file;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: fuzz_make_seeds CORPUS_ROOT\n");
        return 2;
    }
    const fs::path root = argv[1];
    const fs::path scratch = fs::temp_directory_path() / ("ogx-seeds-" + std::to_string(getpid()));
    try {
        write(root / "program_file" / "new_file", sim::program_file_image());
        write(root / "program_file" / "compact", compact_program_file());
        write(root / "state_file" / "no_memory", no_memory_state(scratch));

        sim::BoardConfig colour;
        write(root / "state_file" / "fresh_text", state_of(colour, 0x03, scratch));
        write(root / "state_file" / "fresh_vga256", state_of(colour, 0x13, scratch));
        sim::BoardConfig mono;
        mono.bus = sim::Bus::Vlb;
        mono.memory_mb = 1;
        mono.dac_type = 0;
        mono.colour_display = false;
        mono.second_adapter = sim::SecondAdapter::Colour;
        write(root / "state_file" / "mono_vlb", state_of(mono, 0x07, scratch));
    } catch (const std::exception& e) {
        fprintf(stderr, "fuzz_make_seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
