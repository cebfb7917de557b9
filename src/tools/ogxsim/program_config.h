// The configuration block of an OGXMODE.EXE on the host: reading and checking the file, changing
// the block with the program's own routines on a scratch board, and replacing the file safely.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "records/config_block.h"
#include "sim/display/monitor.h"

namespace tools {

// A program file held in memory, with the place of its configuration block.
struct ProgramFile {
    std::filesystem::path path;
    std::vector<uint8_t> bytes;
    size_t block_at = 0;

    ConfigBlock block() const;
    void set_block(const ConfigBlock& block);
};

// Reads the file and checks that it is an OGXMODE.EXE: a regular file, an MZ executable whose size
// agrees with its header, and a load image that starts with the resident part (its timing register
// list) and holds the whole block. False with a message saying what is wrong.
bool read_program_file(const std::filesystem::path& path, ProgramFile& file, std::string& error);

// How the block stands against the program's own start-up check.
enum class BlockState {
    Valid,     // the checksum matches and the monitor number names a monitor (or 28)
    New,       // exactly the block a new program file holds (its checksum never matches)
    Damaged,   // anything else that fails the check: the program would repair it at its next start
};
struct BlockCheck {
    BlockState state = BlockState::Valid;
    std::vector<std::string> faults;   // what is wrong, one line each
};
BlockCheck check_block(const ConfigBlock& block);

// The board a block is meant for: the memory size decides which modes the centering utility
// offers, the DAC type which timings.
struct Board {
    uint8_t memory_mb = 2;
    uint8_t dac_type = 2;
};

// The block in the program's own memory on a scratch board: the operations below are the program's
// routines, not copies. One session at a time; the destructor lets the platform go.
class CoreSession {
public:
    CoreSession(const Board& board, const ConfigBlock& block);
    ~CoreSession();
    CoreSession(const CoreSession&) = delete;
    CoreSession& operator=(const CoreSession&) = delete;

    // The start-up check and repair; true when the block needed it.
    bool repair();
    // As a monitor chosen on the MONITOR page: the number stored, its timing class applied.
    void choose_monitor(uint8_t monitor);
    void set_colour(bool colour);
    // As the centering utility's timing screen: another choice clears the custom registers and
    // takes that choice's refresh code; the entry's own choice keeps them.
    void choose_timing(uint8_t mode, uint8_t choice);
    void set_polarity(uint8_t mode, uint8_t polarity);
    void clear_custom(uint8_t mode);
    // The memory size bits as the board's start-up merges them, so that the next start finds
    // nothing to save; then the checksum as a save computes it.
    ConfigBlock finish();

private:
    uint8_t memory_mb_ = 2;
};

// The timing a mode would run with on the board: the entry's refresh code in CR5B, the mode set
// through the BIOS, and, when the entry carries them, its 15 CRT controller values written after
// the mode set as the video hook writes them. False when the board cannot set the mode (no set-mode
// call, or not with this memory size).
struct ModeTiming {
    sim::CrtRaster raster;
    bool double_scan = false;
    uint8_t bits_per_pixel = 8;
    uint16_t width = 0, height = 0;
};
bool entry_timing(const Board& board, uint8_t mode, const TimingEntry& entry, ModeTiming& out);

// The kHz and Hz of a timing choice as its label lists them.
void choice_figures(const char* label, double& khz, double& hz);

// A mode named by its index (0-18), WIDTHxHEIGHTxCOLOURS or a BIOS mode number; -1 when none.
int mode_from_text(const std::string& text);
std::string mode_text(uint8_t mode);   // "640x480x256"

// The monitor's name as a person reads it ("NEC 5FG"); 28: "CUSTOM Monitor"; others "unknown".
std::string monitor_name(uint8_t monitor);
// A monitor named by its number or its name (case does not matter; a unique part of a name will
// do); -1 when none, with a message.
int monitor_from_text(const std::string& text, std::string& error);

// Replaces the file whole: the previous contents go to the backup file first, then the new bytes
// to a temporary file in the same directory, synced and renamed over the file. False with a message
// when any step fails; the file is then as it was.
bool replace_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes,
                  const std::filesystem::path& backup, std::string& error);
// Where the backup of a program file goes: OGXMODE.BAK next to OGXMODE.EXE.
std::filesystem::path backup_path(const std::filesystem::path& path);

}  // namespace tools
