// ogxsim config: the configuration block of an OGXMODE.EXE, decoded, or edited with the program's own
// routines (a monitor, colour or mono, timing entries, the timings that fit a monitor's limits).
#include "tools/ogxsim/commands.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "hw/crtc.h"
#include "platform/host/program_loader.h"
#include "sim/machine/machine.h"
#include "sim/display/monitor.h"
#include "sim/store/mz_header.h"
#include "sim/store/store.h"
#include "timing/apply.h"
#include "timing/tables.h"
#include "tools/ogxsim/edid.h"
#include "tools/ogxsim/mode_fit.h"
#include "tools/ogxsim/modeline.h"
#include "tools/ogxsim/program_config.h"

namespace tools {
namespace {

namespace fs = std::filesystem;

// One --entry MODE with the changes that follow it.
struct EntryEdit {
    // -1 means no mode yet; entry_edits sets a valid mode before it pushes an entry.
    int mode = -1;
    // Empty optionals mean that part of the entry is left unchanged.
    std::optional<int> choice, polarity;
    bool clear_custom = false;
};

// Tries the four polarity_text spellings first, then a single digit 0 to 3, so "2" gives 2 and "4"
// or "+" throws.
int polarity_from_text(const std::string& text) {
    for (int p = 0; p < 4; ++p)
        if (text == polarity_text[p]) return p;
    if (text.size() == 1 && text[0] >= '0' && text[0] <= '3') return text[0] - '0';
    throw UsageError("--polarity takes +/+, -/+, +/-, -/- (horizontal first) or 0-3, not '" + text + "'");
}

// The --entry MODE groups in the order given: each --choice, --polarity and --clear-custom belongs
// to the --entry before it.
std::vector<EntryEdit> entry_edits(const Parsed& p) {
    std::vector<EntryEdit> entries;
    // Walks every option in the order given; options other than these four are skipped here.
    for (const auto& [option, value] : p.in_order) {
        if (option == "--entry") {
            EntryEdit e;
            // mode_from_text returns a negative value for text that names no graphics mode.
            e.mode = mode_from_text(value);
            if (e.mode < 0)
                throw UsageError("'" + value + "' names no graphics mode (a mode index 0-18, 640x480x256, or a mode number such as 101)");
            entries.push_back(e);
        } else if (option == "--choice" || option == "--polarity" || option == "--clear-custom") {
            // A --choice, --polarity or --clear-custom given before any --entry has no group to
            // join.
            if (entries.empty()) throw UsageError(option + " follows an --entry MODE");
            EntryEdit& e = entries.back();
            // A second --choice or --polarity in the same group overwrites the first; the value of
            // --clear-custom is not read.
            if (option == "--choice") e.choice = decimal_in("--choice", value, 0, 7);
            else if (option == "--polarity") e.polarity = polarity_from_text(value);
            else e.clear_custom = true;
        }
    }
    return entries;
}

// ---- The board and the file ---------------------------------------------------------------------

// The board a file is meant for: --memory and --dac, else the machine's, else the memory size the
// block names (DAC type 2, the default board's).
Board board_for(const Parsed& a, const ConfigBlock* block) {
    // Board's own defaults stand for any field that neither the machine, the block nor the options
    // set.
    Board b;
    bool from_machine = false;
    // The machine is consulted only when at least one of --memory and --dac is missing, and only
    // opened to look.
    if (!a.has("--memory") || !a.has("--dac")) {
        sim::MachineDir dir(a.machine, sim::MachineDir::Access::Look);
        if (dir.exists()) {
            sim::Machine machine;
            // A machine that fails to load is ignored: from_machine stays false and the block's
            // memory field is used instead.
            try {
                dir.load(machine);
                b.memory_mb = machine.board.memory_mb;
                b.dac_type = machine.board.dac_type;
                from_machine = true;
            } catch (const sim::StoreError&) {
            }
        }
    }
    if (!from_machine && block) {
        // The memory size sits in the bits of CONFIG_MEMORY_MASK, shifted down by 4; a field of 2
        // gives 2 MB, while 0 (not merged yet) or any size other than 1, 2 or 4 leaves the
        // default.
        const uint8_t mb = (block->config_flags & CONFIG_MEMORY_MASK) >> 4;
        if (mb == 1 || mb == 2 || mb == 4) b.memory_mb = mb;
    }
    if (a.has("--memory")) {
        const int mb = decimal_in("--memory", a.value("--memory"), 1, 4);
        // 3 passes the range check above but is not a memory size the board takes.
        if (mb == 3) throw UsageError("--memory takes 1, 2 or 4");
        b.memory_mb = static_cast<uint8_t>(mb);
    }
    // Options are applied last, so they override both the machine's values and the block's.
    if (a.has("--dac")) b.dac_type = static_cast<uint8_t>(decimal_in("--dac", a.value("--dac"), 0, 5));
    return b;
}

std::string hex2(unsigned v) {
    char t[8];
    // Masks to the low byte and appends "h", e.g. 0x1F becomes "1Fh"; the row listing drops the
    // "h" again with substr(0, 2).
    snprintf(t, sizeof t, "%02Xh", v & 0xFF);
    return t;
}

std::string choice_text(uint8_t mode, uint8_t choice) {
    uint8_t count = 0;
    const TimingChoice* choices = timing_choices(mode, &count);
    // A choice at or beyond the mode's count is named as such rather than indexing past the table.
    if (choice >= count) return "choice " + std::to_string(choice) + " (none)";
    double khz = 0, hz = 0;
    choice_figures(choices[choice].label, khz, hz);
    char t[48];
    snprintf(t, sizeof t, "%.1f kHz / %.1f Hz", khz, hz);
    return t;
}

std::string json_string(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') out += '\\', out += static_cast<char>(c);
        else if (c < 0x20 || c >= 0x7F) {
            char t[8];
            snprintf(t, sizeof t, "\\u%04x", c);
            out += t;
        } else out += static_cast<char>(c);
    }
    return out + "\"";
}

// Fixed decimals, e.g. figure(31.4687, 1) gives "31.5".
std::string figure(double v, int decimals) {
    char t[32];
    snprintf(t, sizeof t, "%.*f", decimals, v);
    return t;
}

// ---- ogxsim config: the decoded block -----------------------------------------------------------

std::string state_text(const BlockCheck& check) {
    // Any state other than New or Valid is reported with its faults joined by "; ".
    if (check.state == BlockState::New)
        return "new program file (its checksum never matches: the first start applies monitor 0's timings "
               "and asks to save)";
    if (check.state == BlockState::Valid) return "valid";
    std::string t = "DAMAGED: ";
    for (size_t i = 0; i < check.faults.size(); ++i) t += (i ? "; " : "") + check.faults[i];
    return t + " (the program repairs it at its next start; ogxsim config --repair does the same here)";
}

std::string flag_words(uint8_t flags) {
    std::string t = (flags & CONFIG_COLOUR) ? "colour" : "monochrome";
    const unsigned mb = (flags & CONFIG_MEMORY_MASK) >> 4;
    // A memory field of 0 means the program has not written the board's size into the block yet.
    t += mb ? ", " + std::to_string(mb) + " MB" : ", memory size not merged yet";
    t += (flags & CONFIG_MCLK_SET) ? ", memory clock set from the command line" : "";
    return t;
}

// Prints the block field by field, then one row per selectable mode, with two extra lines of
// raster detail under each entry that holds custom registers.
void print_decoded(const ProgramFile& file, const ConfigBlock& block, const BlockCheck& check, const Board& board) {
    const uint16_t id = sim::word_at(file.bytes.data() + 0x12);   // the header checksum word
    const uint8_t mon = block.monitor_index;
    printf("File:            %s (identifier %04X, block at offset %zu)\n", file.path.c_str(), id, file.block_at);
    printf("Block:           %s\n", state_text(check).c_str());
    printf("Checksum:        %s\n", hex2(block.checksum).c_str());
    if (mon < MONITOR_COUNT)
        printf("Monitor:         %u, %s (timing class %u)\n", mon, monitor_name(mon).c_str(),
               monitor_record(mon).timing_class);
    else
        printf("Monitor:         %u, %s\n", mon, monitor_name(mon).c_str());
    printf("Memory:          %s\n", ((block.config_flags & CONFIG_MEMORY_MASK) >> 4)
                                         ? (std::to_string((block.config_flags & CONFIG_MEMORY_MASK) >> 4) + " MB").c_str()
                                         : "not merged yet (the first start writes the board's)");
    printf("Display:         %s\n", (block.config_flags & CONFIG_COLOUR) ? "colour" : "monochrome");
    printf("Start-up flags:  %s (%s)\n", hex2(block.config_flags).c_str(), flag_words(block.config_flags).c_str());
    printf("Memory clock:    word %06Xh\n", clock_word_value(block.clock_word) & 0xFFFFFF);
    // The backup is read only to compare blocks; when it cannot be read, the line still names it
    // but says nothing about its block.
    const fs::path backup = backup_path(file.path);
    std::error_code ec;
    if (fs::exists(backup, ec)) {
        ProgramFile previous;
        std::string error;
        std::string same = "";
        if (read_program_file(backup, previous, error)) {
            const ConfigBlock old = previous.block();
            // memcmp compares the whole ConfigBlock, byte for byte.
            same = std::memcmp(&old, &block, sizeof old) == 0 ? ", its block the same as this one"
                                                              : ", its block differs from this one";
        }
        printf("Backup:          %s (the file before the last ogxsim config edit%s)\n", backup.c_str(), same.c_str());
    } else {
        printf("Backup:          none (%s does not exist)\n", backup.c_str());
    }
    printf("Board assumed:   %u MB, DAC type %u\n\n", board.memory_mb, board.dac_type);
    printf("Mode  Resolution      Timing               Sync  Code  Listed  Custom registers\n");
    for (uint8_t m = 0; m < SELECTABLE_MODE_COUNT; ++m) {
        const TimingEntry& e = block.entries[m];
        printf("%4u  %-14s  %-19s  %s   %Xh    %-6s  ", m, mode_text(m).c_str(), choice_text(m, e.choice()).c_str(),
               polarity_text[e.polarity()], e.refresh_code & 0x0F, e.listed() ? "yes" : "no");
        // An entry without custom registers gets "-" and no raster lines.
        if (!e.custom_registers()) {
            printf("-\n");
            continue;
        }
        ModeTiming t;
        // entry_timing fails when the board cannot set the mode; the registers are then reported
        // as set without figures.
        if (!entry_timing(board, m, e, t)) {
            printf("set (the board cannot set the mode)\n");
            continue;
        }
        const sim::CrtRaster& r = t.raster;
        printf("%.1f kHz / %.1f Hz\n", r.h_khz, r.v_hz);
        // The back porches printed are the raster's picture_left and picture_top.
        printf("%52s h sync %u dots (front porch %u, back porch %u), v sync %u lines (front porch %u, back porch %u)\n",
               "", r.h_sync_width(), r.h_front_porch(), r.picture_left(), r.v_sync_width(), r.v_front_porch(),
               r.picture_top());
        std::string regs;
        for (uint8_t v : e.registers) regs += " " + hex2(v).substr(0, 2);
        printf("%52s registers%s\n", "", regs.c_str());
    }
}

// Writes the same facts as print_decoded as one JSON object, building it from printf calls rather
// than a JSON library.
void print_json(const ProgramFile& file, const ConfigBlock& block, const BlockCheck& check, const Board& board) {
    const uint8_t mon = block.monitor_index;
    // Anything neither Valid nor New is reported as "damaged".
    const char* state = check.state == BlockState::Valid ? "valid" : check.state == BlockState::New ? "new" : "damaged";
    std::string faults;
    for (const std::string& f : check.faults) faults += (faults.empty() ? "" : ", ") + json_string(f);
    const fs::path backup = backup_path(file.path);
    std::error_code ec;
    printf("{\n  \"file\": %s,\n  \"identifier\": %u,\n  \"state\": \"%s\",\n  \"faults\": [%s],\n", json_string(file.path.string()).c_str(),
           sim::word_at(file.bytes.data() + 0x12), state, faults.c_str());
    printf("  \"checksum\": %u,\n", block.checksum);
    printf("  \"monitor\": {\"index\": %u, \"name\": %s", mon, json_string(monitor_name(mon)).c_str());
    if (mon < MONITOR_COUNT) printf(", \"timing_class\": %u", monitor_record(mon).timing_class);
    printf("},\n");
    printf("  \"memory_mb\": %u,\n  \"colour\": %s,\n  \"config_flags\": %u,\n  \"clock_set_from_command_line\": %s,\n",
           (block.config_flags & CONFIG_MEMORY_MASK) >> 4, (block.config_flags & CONFIG_COLOUR) ? "true" : "false",
           block.config_flags, (block.config_flags & CONFIG_MCLK_SET) ? "true" : "false");
    printf("  \"clock_word\": %u,\n", clock_word_value(block.clock_word) & 0xFFFFFF);
    printf("  \"backup\": {\"path\": %s, \"exists\": %s},\n", json_string(backup.string()).c_str(),
           fs::exists(backup, ec) ? "true" : "false");
    printf("  \"board\": {\"memory_mb\": %u, \"dac_type\": %u},\n", board.memory_mb, board.dac_type);
    printf("  \"entries\": [\n");
    for (uint8_t m = 0; m < SELECTABLE_MODE_COUNT; ++m) {
        const TimingEntry& e = block.entries[m];
        const DisplayMode& d = display_modes[m];
        uint8_t count = 0;
        const TimingChoice* choices = timing_choices(m, &count);
        double khz = 0, hz = 0;
        // khz and hz stay 0 when the entry's choice is beyond the mode's count, so the JSON shows
        // 0.0 for them.
        if (e.choice() < count) choice_figures(choices[e.choice()].label, khz, hz);
        printf("    {\"mode\": %u, \"width\": %u, \"height\": %u, \"colours\": \"%s\", \"choice\": %u, "
               "\"khz\": %s, \"hz\": %s, \"polarity\": \"%s\", \"refresh_code\": %u, \"listed\": %s, \"custom\": ",
               m, d.width, d.height, d.colours, e.choice(), figure(khz, 1).c_str(), figure(hz, 1).c_str(),
               polarity_text[e.polarity()], e.refresh_code & 0x0F, e.listed() ? "true" : "false");
        ModeTiming t;
        // "custom" is null without custom registers; otherwise an object whose raster figures
        // appear only when entry_timing succeeds.
        if (!e.custom_registers()) {
            printf("null");
        } else {
            std::string regs;
            for (uint8_t v : e.registers) regs += (regs.empty() ? "" : ", ") + std::to_string(v);
            printf("{\"registers\": [%s]", regs.c_str());
            if (entry_timing(board, m, e, t)) {
                const sim::CrtRaster& r = t.raster;
                printf(", \"clock_mhz\": %s, \"khz\": %s, \"hz\": %s, \"h_sync_dots\": %u, \"h_front_porch\": %u, "
                       "\"h_back_porch\": %u, \"v_sync_lines\": %u, \"v_front_porch\": %u, \"v_back_porch\": %u",
                       figure(r.dot_clock_mhz, 3).c_str(), figure(r.h_khz, 3).c_str(), figure(r.v_hz, 3).c_str(),
                       r.h_sync_width(), r.h_front_porch(), r.picture_left(), r.v_sync_width(), r.v_front_porch(),
                       r.picture_top());
            }
            printf("}");
        }
        // A comma after every entry but the last keeps the array valid JSON.
        printf("}%s\n", m + 1 < SELECTABLE_MODE_COUNT ? "," : "");
    }
    printf("  ]\n}\n");
}

// Writes one X11 modeline per mode the board can set, and a comment line in place of each mode it
// cannot.
void print_modelines(const ConfigBlock& block, const Board& board) {
    printf("# Modelines of %u MB / DAC type %u; sync polarity as each entry holds it\n", board.memory_mb,
           board.dac_type);
    for (uint8_t m = 0; m < SELECTABLE_MODE_COUNT; ++m) {
        const TimingEntry& e = block.entries[m];
        ModeTiming t;
        if (!entry_timing(board, m, e, t)) {
            printf("# %s: the board cannot set this mode\n", mode_text(m).c_str());
            continue;
        }
        Modeline ml = modeline_from_raster(mode_text(m), t.raster, t.double_scan);
        // Bit 0 of the entry's polarity marks the horizontal sync negative and bit 1 the vertical
        // one, e.g. polarity 3 makes both negative; these override what modeline_from_raster set.
        ml.h_negative = (e.polarity() & 1) != 0;
        ml.v_negative = (e.polarity() & 2) != 0;
        printf("# %s: %s%s\n", mode_text(m).c_str(),
               e.custom_registers() ? "custom registers, " : "", choice_text(m, e.choice()).c_str());
        printf("%s\n", x11_modeline(ml).c_str());
    }
}

void list_monitors() {
    for (uint8_t m = 0; m < MONITOR_COUNT; ++m)
        printf("%2u  %-14s timing class %u\n", m, monitor_name(m).c_str(), monitor_record(m).timing_class);
}

// ---- ogxsim config: limits from the monitor ------------------------------------------------------

bool read_bytes(const fs::path& path, std::vector<uint8_t>& out, std::string& error) {
    // On a failed open the message carries errno's text from the failed open.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path.string() + ": " + std::strerror(errno);
        return false;
    }
    // istreambuf_iterator copies the raw bytes, skipping no whitespace.
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Only a stream failure counts; reaching end of file is the normal end.
    if (in.bad()) {
        error = path.string() + ": read error";
        return false;
    }
    return true;
}

void print_fits(const std::vector<ModeFit>& fits, const FrequencyLimits& limits, const Board& board) {
    printf("Limits: %.1f-%.1f kHz, %.1f-%.1f Hz; board: %u MB, DAC type %u\n\n", limits.h_min_khz, limits.h_max_khz,
           limits.v_min_hz, limits.v_max_hz, board.memory_mb, board.dac_type);
    printf("Mode  Resolution      Timing               Sync  Code  Why\n");
    for (const ModeFit& f : fits) {
        // A mode the board does not offer is listed but its entry is not touched by the fitting
        // loop in cmd_config.
        if (!f.offered) {
            printf("%4u  %-14s  %-19s  %-4s  %-4s  not offered on this board: entry unchanged\n", f.mode,
                   mode_text(f.mode).c_str(), "-", "-", "-");
            continue;
        }
        uint8_t count = 0;
        const TimingChoice* choices = timing_choices(f.mode, &count);
        std::string why;
        // highest is an index, so the count offered is highest + 1, e.g. highest 2 prints "of 3
        // offered".
        if (f.in_range)
            why = "highest refresh within the limits (of " + std::to_string(f.highest + 1) + " offered)";
        else
            why = "OUT OF RANGE: no offered timing fits; the lowest kept";
        why += f.polarity_listed ? ", sync as the monitor lists it" : ", default sync";
        printf("%4u  %-14s  %-19s  %s   %Xh    %s\n", f.mode, mode_text(f.mode).c_str(),
               choice_text(f.mode, f.choice).c_str(), polarity_text[f.polarity], choices[f.choice].refresh_code,
               why.c_str());
    }
}

}  // namespace

// Checks every option before touching a file, then picks and, for a real edit, locks the file,
// reads EDID limits, reads the program file, and either prints the block or edits it through a
// CoreSession and writes it with a backup.
int cmd_config(const Parsed& a) {
    // Parsed before --monitors is looked at, so a malformed --entry group is an error even when
    // only listing monitors.
    const std::vector<EntryEdit> entries = entry_edits(a);
    if (a.has("--monitors")) {
        list_monitors();
        return 0;
    }
    const bool colour = a.has("--colour") || a.has("--color");
    if (colour && a.has("--mono")) throw UsageError("--colour and --mono exclude each other");
    if (a.has("--range") && a.has("--from-edid")) throw UsageError("--range and --from-edid exclude each other");
    const bool limits_given = a.has("--range") || a.has("--from-edid");
    // Limits set every mode's timing, so hand-picked monitors or entries would conflict with them.
    if (limits_given && (a.has("--monitor") || !entries.empty()))
        throw UsageError("--range and --from-edid choose every mode's timing; they go without --monitor and --entry");
    // Each --entry group must change at least one thing.
    for (const EntryEdit& e : entries)
        if (!e.choice && !e.polarity && !e.clear_custom)
            throw UsageError("--entry " + mode_text(static_cast<uint8_t>(e.mode)) +
                        " needs --choice, --polarity or --clear-custom after it");
    int monitor = -1;
    if (a.has("--monitor")) {
        std::string error;
        monitor = monitor_from_text(a.value("--monitor"), error);
        if (monitor < 0) throw UsageError(error);
    }
    FrequencyLimits limits;
    Edid edid;
    if (a.has("--range")) {
        std::string error;
        if (!parse_range(a.value("--range"), limits, error)) throw UsageError(error);
    }
    // --repair counts as an edit; --json and --modelines do not.
    const bool edits = monitor >= 0 || colour || a.has("--mono") || !entries.empty() || limits_given ||
                       a.has("--repair");
    // A dry run with nothing to edit is a usage error.
    if (a.has("--dry-run") && !edits) throw UsageError("--dry-run goes with an edit");

    // The file: the machine's, locked against a run while it is edited, or the one named.
    std::optional<sim::MachineDir> lock;
    fs::path path;
    // A named FILE is used as given: no machine is needed and none is locked.
    if (!a.words.empty()) {
        path = a.words[0];
    } else {
        sim::MachineDir look(a.machine, sim::MachineDir::Access::Look);
        if (!look.exists())
            no_machine(a.machine, "name a FILE, or create a machine with: ogxsim init");
        // The lock is taken only for a real write; the optional keeps it held until cmd_config
        // returns, past the write at the end.
        if (edits && !a.has("--dry-run")) lock.emplace(a.machine);
        path = host::program_file(a.machine / "drive_c");
    }
    // EDID is read before the program file, so a bad EDID fails with the program file not yet
    // opened.
    if (a.has("--from-edid")) {
        std::vector<uint8_t> bytes;
        std::string error;
        if (!read_bytes(a.value("--from-edid"), bytes, error) || !parse_edid(bytes, edid, error)) {
            fprintf(stderr, "ogxsim config: EDID %s: %s; %s is left untouched\n", a.value("--from-edid").c_str(),
                    error.c_str(), path.c_str());
            return EXIT_FAILED;
        }
        // edid_limits fails when the EDID gives neither range limits nor timings to derive them
        // from.
        if (!edid_limits(edid, limits)) {
            fprintf(stderr, "ogxsim config: EDID %s lists neither range limits nor timings; %s is left untouched\n",
                    a.value("--from-edid").c_str(), path.c_str());
            return EXIT_FAILED;
        }
    }

    ProgramFile file;
    std::string error;
    if (!read_program_file(path, file, error)) {
        fprintf(stderr, "ogxsim config: %s; nothing changed\n", error.c_str());
        return EXIT_FAILED;
    }
    const ConfigBlock block = file.block();
    const BlockCheck check = check_block(block);
    // The block is passed so its memory field can stand in when no machine is loaded.
    const Board board = board_for(a, &block);

    // Without edits the command only prints: --json wins over --modelines, and the decoded table
    // is the default.
    if (!edits) {
        if (a.has("--json")) print_json(file, block, check, board);
        else if (a.has("--modelines")) print_modelines(block, board);
        else print_decoded(file, block, check, board);
        return 0;
    }

    // A damaged block refuses every edit unless --repair is given.
    if (check.state == BlockState::Damaged && !a.has("--repair")) {
        std::string faults;
        for (const std::string& f : check.faults) faults += (faults.empty() ? "" : "; ") + f;
        fprintf(stderr,
                "ogxsim config: %s: the configuration block is damaged (%s); nothing changed. --repair repairs it "
                "as the program does at its start (the configured monitor's timings applied again)\n",
                path.c_str(), faults.c_str());
        return EXIT_FAILED;
    }
    // --repair on a valid block with no other edit writes nothing; a New block goes on to be set
    // up below.
    if (a.has("--repair") && check.state == BlockState::Valid && !(monitor >= 0 || colour || a.has("--mono") ||
                                                                   !entries.empty() || limits_given)) {
        printf("%s: the configuration block is valid; nothing to repair, nothing written\n", path.c_str());
        return 0;
    }

    std::vector<ModeFit> fits;
    ConfigBlock edited;
    {
        // Every change happens while this session exists, between its construction and finish(),
        // including the free calls in the limits loop and the monitor index set after the loop.
        CoreSession session(board, block);
        if (check.state != BlockState::Valid) {
            session.repair();
            // A monitor index above REPORT_ALL_MONITOR is reported as 0.
            printf(check.state == BlockState::New
                       ? "New program file: set up as its first start does (monitor %u's timings applied)\n"
                       : "Repaired as the program does at its start (monitor %u's timings applied again)\n",
                   block.monitor_index > REPORT_ALL_MONITOR ? 0 : block.monitor_index);
        }
        if (monitor >= 0) session.choose_monitor(static_cast<uint8_t>(monitor));
        if (colour) session.set_colour(true);
        if (a.has("--mono")) session.set_colour(false);
        bool custom_choice = false;
        for (const EntryEdit& e : entries) {
            const uint8_t m = static_cast<uint8_t>(e.mode);
            if (e.choice) {
                // The timing screen's offer on this board: its modes, its choices.
                uint8_t highest = 0;
                char board_text[48];
                snprintf(board_text, sizeof board_text, " on this board (%u MB, DAC type %u)", board.memory_mb,
                         board.dac_type);
                // offered_mode gives the highest choice index the board offers for the mode, e.g.
                // highest 3 allows --choice 0 to 3 and rejects 5.
                if (!offered_mode(board, m, highest))
                    throw UsageError("the centering utility offers no " + mode_text(m) + board_text);
                if (*e.choice > highest)
                    throw UsageError("the centering utility offers " + mode_text(m) + " the timing choices 0 to " +
                                std::to_string(highest) + board_text);
                // Only --choice marks the timings as hand-picked; --polarity and --clear-custom
                // alone leave the monitor index as it is.
                session.choose_timing(m, static_cast<uint8_t>(*e.choice));
                custom_choice = true;
            }
            if (e.polarity) session.set_polarity(m, static_cast<uint8_t>(*e.polarity));
            if (e.clear_custom) session.clear_custom(m);
        }
        if (limits_given) {
            // With --range alone, edid.timings is whatever a default-constructed Edid holds.
            fits = fit_modes(board, limits, edid.timings);
            for (const ModeFit& f : fits) {
                if (!f.offered) continue;
                select_entry(f.mode);
                set_entry_choice(f.choice);   // always: no custom registers
                apply_polarity(f.polarity);
            }
            // Limits set timings for every offered mode, so they count as hand-picked too.
            custom_choice = true;
        }
        // As the centering utility's save: the hand-picked timings belong to the custom monitor,
        // whose resident module applies them at every mode set.
        if (custom_choice) config_block().monitor_index = CUSTOM_MONITOR;
        edited = session.finish();
    }

    if (limits_given) {
        if (a.has("--from-edid"))
            printf("EDID %s: %s%s%s\n", a.value("--from-edid").c_str(), edid.name.empty() ? "" : edid.name.c_str(),
                   edid.name.empty() ? "" : ", ",
                   limits.from_range ? "range limits descriptor" : "no range limits: the span of the listed timings");
        print_fits(fits, limits, board);
    }
    // An edit that leaves every byte of the block as it was writes nothing and makes no backup,
    // even on a dry run.
    if (std::memcmp(&edited, &block, sizeof block) == 0) {
        printf("%s: nothing changes; nothing written\n", path.c_str());
        return 0;
    }
    if (a.has("--dry-run")) {
        printf("Dry run: %s is not written (monitor would be %u, %s)\n", path.c_str(), edited.monitor_index,
               monitor_name(edited.monitor_index).c_str());
        return 0;
    }
    // The edited block goes into the file's bytes before replace_file writes them, with backup as
    // the path for the previous file.
    file.set_block(edited);
    const fs::path backup = backup_path(path);
    // On failure the message states the file is left as it was.
    if (!replace_file(path, file.bytes, backup, error)) {
        fprintf(stderr, "ogxsim config: %s; %s is left as it was\n", error.c_str(), path.c_str());
        return EXIT_FAILED;
    }
    printf("Backup of the previous file: %s\n", backup.c_str());
    printf("Written: %s (monitor %u, %s; checksum %s)\n", path.c_str(), edited.monitor_index,
           monitor_name(edited.monitor_index).c_str(), hex2(edited.checksum).c_str());
    return 0;
}

}  // namespace tools
