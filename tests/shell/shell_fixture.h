// A simulated PC with the program file loaded as DOS would load it, and one run of the program
// in-process: the words it was started with, the keys typed, how it ended and what it printed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "records/config_block.h"
#include "platform/host/program_loader.h"
#include "records/resident_data.h"
#include "shell/interactive.h"
#include "shell/options.h"
#include "sim/dos/dos.h"
#include "tests/support/sim_fixture.h"
#include "ui/screen.h"
#include "ui/window.h"

namespace shell_testing {

// Console output of the program, collected for the test with its lines ended by LF alone (as the
// host shows them); no key source beyond the queue.
struct CaptureLink : sim::HostLink {
    std::string out;
    bool pump_keys(bool) override { return false; }
    void console_output(const char* text, size_t length, bool from_program) override {
        if (!from_program) return;
        out.append(text, length);
        for (size_t at; (at = out.find("\r\n")) != std::string::npos;) out.erase(at, 1);
    }
};

struct Outcome {
    bool ended = false;           // the program ended (exit code in code)
    bool waiting = false;         // it waited for a key that was never typed
    uint8_t code = 0;
    bool resident = false;        // it ended keeping its memory (DOS 31h)
    uint16_t resident_paragraphs = 0;
    std::string out;
};

class ShellTest : public testing_support::SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        machine.host = &link;
    }

    std::filesystem::path program_file() const { return dir / "drive_c" / "OGXMODE.EXE"; }

    // Offset of the configuration block in the program file.
    std::streamoff block_offset() const {
        std::ifstream in(program_file(), std::ios::binary);
        uint8_t size[2] = {};
        in.seekg(8);
        in.read(reinterpret_cast<char*>(size), 2);
        return static_cast<std::streamoff>((size[0] | (size[1] << 8)) * 16 + RESIDENT_HEAD_SIZE);
    }

    ConfigBlock file_block() const {
        ConfigBlock block{};
        std::ifstream in(program_file(), std::ios::binary);
        in.seekg(block_offset());
        in.read(reinterpret_cast<char*>(block.bytes()), CONFIG_BLOCK_SIZE);
        return block;
    }

    // Changes the block in the program file; the checksum is made to match.
    void edit_file_block(const std::function<void(ConfigBlock&)>& edit) {
        ConfigBlock block = file_block();
        edit(block);
        uint8_t sum = 0;
        for (uint16_t i = 0; i < CONFIG_CHECKSUM_SPAN; ++i) sum = static_cast<uint8_t>(sum + block.bytes()[i]);
        block.checksum = static_cast<uint8_t>(0 - sum);
        std::fstream io(program_file(), std::ios::binary | std::ios::in | std::ios::out);
        io.seekp(block_offset());
        io.write(reinterpret_cast<const char*>(block.bytes()), CONFIG_BLOCK_SIZE);
    }

    // A program file whose stored flags already carry the board's memory size (2 MB), so that
    // nothing asks to save unless the run changes the configuration.
    void settle_file_block() {
        edit_file_block([](ConfigBlock& b) {
            b.config_flags = static_cast<uint8_t>((b.config_flags & ~CONFIG_MEMORY_MASK) | 0x20);
        });
    }

    // Loads the program file as DOS would and runs the program.
    Outcome run(std::vector<std::string> words) {
        reset_program_state();   // an earlier run that stopped at a key wait left its state behind
        std::string error;
        EXPECT_TRUE(host::load_program(program_file(), error)) << error;
        sim::dos_start_program(machine);
        machine.host = &link;
        words.insert(words.begin(), "C:\\OGXMODE.EXE");
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        Outcome outcome;
        link.out.clear();
        try {
            program_main(static_cast<int>(words.size()), argv.data());
        } catch (const sim::ProgramTerminated& end) {
            outcome.ended = true;
            outcome.code = end.code;
            outcome.resident = end.resident;
            outcome.resident_paragraphs = end.resident_paragraphs;
        } catch (const sim::KeySourceEnded&) {
            outcome.waiting = true;
        }
        outcome.out = link.out;
        return outcome;
    }

    uint8_t video_mode() const { return machine.read8(0x0040, 0x0049); }

    CaptureLink link;
};

}  // namespace shell_testing
