// ogxsim: builds, inspects and pokes the simulated PC that ogxmode runs on.
//
//   ogxsim init [options]       a new machine
//   ogxsim show                 board, mode, INT 10h vector and chain, refresh code, memory clock,
//                               live timing
//   ogxsim regs                 the register files
//   ogxsim screen [--png FILE|- [--monitor]]   the text screen, or the picture as PNG
//   ogxsim int10 AX [BX [CX [DX]]]   an INT 10h call through the vector, as another program makes it
//   ogxsim run PROGRAM [WORDS...]    a DOS program from drive C: on the simulated PC's CPU
//   ogxsim view                 the display on the terminal, as ogxmode shows it, until Esc or q
//   ogxsim pattern MODE         a graphics mode with the program's centering test pattern
//   ogxsim config, modeline, floppy: program files and their timings (tools/ogxsim/ogxsim_config.cpp)
//   ogxsim reboot               memory, vectors, BIOS data and video as at power-on; drive C: kept
//
// Every command takes --machine DIR and --help. Bad arguments: a message on standard error, exit 2.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <signal.h>

#include <initializer_list>

#include "platform/host/host_link.h"
#include "platform/host/platform_host.h"
#include "platform/host/program_loader.h"
#include "platform/host/standard_streams.h"
#include "platform/host/version.h"
#include "pattern/pattern.h"
#include "records/resident_data.h"
#include "sim/machine/cpu.h"
#include "sim/dos/dos.h"
#include "sim/machine/machine.h"
#include "sim/display/monitor.h"
#include "sim/display/render.h"
#include "sim/store/store.h"
#include "term/signals.h"
#include "term/monitor_feed.h"
#include "term/view.h"
#include "timing/tables.h"
#include "tools/ogxsim/ogxsim_config.h"

namespace {

constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// ---- Command lines -------------------------------------------------------------------------------

struct Command {
    const char* name;
    const char* synopsis;
    const char* help;
    // Options that take a value, and those that do not (besides --machine and --help).
    std::vector<std::string> valued;
    std::vector<std::string> flags;
    size_t min_words, max_words;
    // Everything after the first word is a word (a program's command line), options included.
    bool rest_are_words = false;
};

struct Parsed {
    std::filesystem::path machine = sim::default_machine_dir();
    std::map<std::string, std::string> options;   // option -> value ("" for flags)
    std::vector<std::string> words;
    bool has(const std::string& o) const { return options.count(o) != 0; }
};

bool contains(const std::vector<std::string>& list, const std::string& s) {
    for (const auto& e : list)
        if (e == s) return true;
    return false;
}

// Parses the words after the command name; std::nullopt when --help was asked for (and printed).
std::optional<Parsed> parse(const Command& cmd, int argc, char** argv) {
    Parsed p;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        if (cmd.rest_are_words && !p.words.empty()) {
            p.words.push_back(a);
            continue;
        }
        if (a == "--help" || a == "-h") {
            printf("usage: ogxsim %s %s\n%s", cmd.name, cmd.synopsis, cmd.help);
            printf("  --machine DIR   the machine directory (default: %s)\n",
                   sim::default_machine_dir().c_str());
            return std::nullopt;
        }
        if (a.rfind("--", 0) != 0 || a == "--") {
            p.words.push_back(a);
            continue;
        }
        std::string value;
        bool inline_value = false;
        if (size_t eq = a.find('='); eq != std::string::npos) {
            value = a.substr(eq + 1);
            a = a.substr(0, eq);
            inline_value = true;
        }
        if (a == "--machine" || contains(cmd.valued, a)) {
            if (!inline_value) {
                if (i + 1 >= argc) throw UsageError("option " + a + " needs a value");
                value = argv[++i];
            }
            if (a == "--machine") {
                if (value.empty()) throw UsageError("option --machine needs a directory");
                p.machine = value;
            } else {
                p.options[a] = value;
            }
        } else if (contains(cmd.flags, a)) {
            if (inline_value) throw UsageError("option " + a + " takes no value");
            p.options[a] = "";
        } else {
            throw UsageError("unknown option '" + a + "'");
        }
    }
    if (p.words.size() < cmd.min_words) throw UsageError("too few arguments");
    if (p.words.size() > cmd.max_words) throw UsageError("unexpected argument '" + p.words[cmd.max_words] + "'");
    return p;
}

// A number within [low, high], decimal.
int decimal_in(const std::string& option, const std::string& text, int low, int high) {
    char* end = nullptr;
    long v = text.empty() ? -1 : strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || v < low || v > high)
        throw UsageError(option + " takes a number from " + std::to_string(low) + " to " + std::to_string(high) +
                         ", not '" + text + "'");
    return static_cast<int>(v);
}

// A 16-bit hexadecimal value: 1-4 digits, with or without 0x or a trailing h.
uint16_t hex16(const std::string& text) {
    std::string t = text;
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) t = t.substr(2);
    else if (t.size() > 1 && (t.back() == 'h' || t.back() == 'H')) t.pop_back();
    if (t.empty() || t.size() > 4 || t.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        throw UsageError("'" + text + "' is not a 16-bit hexadecimal value");
    return static_cast<uint16_t>(strtoul(t.c_str(), nullptr, 16));
}

std::string choice_of(const std::string& option, const std::string& value,
                      const std::vector<std::string>& allowed) {
    if (contains(allowed, value)) return value;
    std::string list;
    for (const auto& a : allowed) list += (list.empty() ? "" : ", ") + a;
    throw UsageError(option + " takes one of " + list + ", not '" + value + "'");
}

// ---- Names -----------------------------------------------------------------------------------------

struct ModeName { uint16_t number; const char* text; };

constexpr ModeName MODE_NAMES[] = {
    {0x00, "40 x 25 text, 16 colours"},      {0x01, "40 x 25 text, 16 colours"},
    {0x02, "80 x 25 text, 16 colours"},      {0x03, "80 x 25 text, 16 colours"},
    {0x04, "320 x 200, 4 colours"},          {0x05, "320 x 200, 4 colours"},
    {0x06, "640 x 200, 2 colours"},          {0x07, "80 x 25 monochrome text"},
    {0x0D, "320 x 200, 16 colours"},         {0x0E, "640 x 200, 16 colours"},
    {0x0F, "640 x 350 monochrome"},          {0x10, "640 x 350, 16 colours"},
    {0x11, "640 x 480, 2 colours"},          {0x12, "640 x 480, 16 colours"},
    {0x13, "320 x 200, 256 colours"},        {0x54, "132 x 43 text, 16 colours"},
    {0x55, "132 x 25 text, 16 colours"},
    {0x49, "640 x 480, 256 colours"},        {0x69, "640 x 480, 256 colours"},
    {0x101, "640 x 480, 256 colours"},       {0x201, "640 x 480, 256 colours"},
    {0x70, "640 x 480, 32K colours"},        {0x110, "640 x 480, 32K colours"},
    {0x71, "640 x 480, 64K colours"},        {0x111, "640 x 480, 64K colours"},
    {0x51, "640 x 480, 16M colours"},        {0x72, "640 x 480, 16M colours"},
    {0x112, "640 x 480, 16M colours"},       {0x212, "640 x 480, 16M colours"},
    {0x4A, "800 x 600, 16 colours"},         {0x6A, "800 x 600, 16 colours"},
    {0x102, "800 x 600, 16 colours"},        {0x202, "800 x 600, 16 colours"},
    {0x4B, "800 x 600, 256 colours"},        {0x6B, "800 x 600, 256 colours"},
    {0x103, "800 x 600, 256 colours"},       {0x203, "800 x 600, 256 colours"},
    {0x73, "800 x 600, 32K colours"},        {0x113, "800 x 600, 32K colours"},
    {0x74, "800 x 600, 64K colours"},        {0x114, "800 x 600, 64K colours"},
    {0x75, "800 x 600, 16M colours"},        {0x115, "800 x 600, 16M colours"},
    {0x4C, "1024 x 768, 16 colours"},        {0x6C, "1024 x 768, 16 colours"},
    {0x104, "1024 x 768, 16 colours"},       {0x204, "1024 x 768, 16 colours"},
    {0x4D, "1024 x 768, 256 colours"},       {0x6D, "1024 x 768, 256 colours"},
    {0x105, "1024 x 768, 256 colours"},      {0x205, "1024 x 768, 256 colours"},
    {0x76, "1024 x 768, 32K colours"},       {0x116, "1024 x 768, 32K colours"},
    {0x77, "1024 x 768, 64K colours"},       {0x117, "1024 x 768, 64K colours"},
    {0x78, "1024 x 768, 16M colours"},       {0x118, "1024 x 768, 16M colours"},
    {0x4E, "1152 x 864, 256 colours"},       {0x207, "1152 x 864, 256 colours"},
    {0x60, "1152 x 864, 32K colours"},       {0x209, "1152 x 864, 32K colours"},
    {0x61, "1152 x 864, 64K colours"},       {0x20A, "1152 x 864, 64K colours"},
    {0x62, "1152 x 864, 16M colours"},       {0x20B, "1152 x 864, 16M colours"},
    {0x6E, "1280 x 1024, 16 colours"},       {0x106, "1280 x 1024, 16 colours"},
    {0x4F, "1280 x 1024, 16 colours"},       {0x208, "1280 x 1024, 16 colours"},
    {0x6F, "1280 x 1024, 256 colours"},      {0x107, "1280 x 1024, 256 colours"},
    {0x79, "1280 x 1024, 32K colours"},      {0x119, "1280 x 1024, 32K colours"},
    {0x7A, "1280 x 1024, 64K colours"},      {0x11A, "1280 x 1024, 64K colours"},
};

const char* mode_name(uint16_t number) {
    for (const ModeName& m : MODE_NAMES)
        if (m.number == number) return m.text;
    return "a mode without a name here";
}

constexpr const char* DAC_NAMES[] = {"Normal", "Sierra", "Quillon", "BT 485", "STG 1700", "STG 1702"};

std::string board_summary(const sim::BoardConfig& b) {
    char line[256];
    const char* second = b.second_adapter == sim::SecondAdapter::Mono     ? "monochrome"
                         : b.second_adapter == sim::SecondAdapter::Colour ? "colour"
                                                                          : "none";
    snprintf(line, sizeof line, "Orvanta GX %s, %u MB, DAC type %u (%s), %s display, %s, second adapter: %s",
             b.bus == sim::Bus::Vlb ? "VLB" : "PCI", b.memory_mb, b.dac_type,
             b.dac_type < 6 ? DAC_NAMES[b.dac_type] : "unknown", b.colour_display ? "colour" : "monochrome",
             b.board_name_in_rom ? "board name in the video ROM" : "no board name in the video ROM", second);
    return line;
}

// ---- Machine access ------------------------------------------------------------------------------

// Loads the machine of the directory; a directory without one is an error, not a new machine.
// A directory opened to look at may belong to a run in progress: its state is the one last saved.
void load_existing(sim::MachineDir& dir, sim::Machine& machine) {
    if (!dir.exists())
        throw sim::StoreError("no machine in " + dir.path().string() + " (create one with: ogxsim init --machine " +
                              dir.path().string() + ")");
    dir.load(machine);
    if (dir.busy_pid() != 0)
        fprintf(stderr, "ogxsim: a run is in progress on this machine (%s); this is the state last saved\n",
                sim::MachineDir::describe_process(dir.busy_pid()).c_str());
}

// ---- The commands --------------------------------------------------------------------------------

int cmd_init(const Parsed& p) {
    sim::BoardConfig config;
    if (p.has("--bus")) config.bus = choice_of("--bus", p.options.at("--bus"), {"vlb", "pci"}) == "vlb" ? sim::Bus::Vlb : sim::Bus::Pci;
    if (p.has("--memory")) {
        const std::string m = choice_of("--memory", p.options.at("--memory"), {"1", "2", "4"});
        config.memory_mb = static_cast<uint8_t>(m[0] - '0');
    }
    if (p.has("--dac")) config.dac_type = static_cast<uint8_t>(decimal_in("--dac", p.options.at("--dac"), 0, 5));
    if (p.has("--display")) {
        const std::string d = choice_of("--display", p.options.at("--display"), {"colour", "color", "mono"});
        config.colour_display = d != "mono";
    }
    if (p.has("--no-board-name")) config.board_name_in_rom = false;
    if (p.has("--second-adapter")) {
        const std::string s = choice_of("--second-adapter", p.options.at("--second-adapter"),
                                        {"none", "mono", "colour", "color"});
        config.second_adapter = s == "none" ? sim::SecondAdapter::None
                                : s == "mono" ? sim::SecondAdapter::Mono
                                              : sim::SecondAdapter::Colour;
    }
    sim::MachineDir dir(p.machine);
    if (dir.exists() && !p.has("--force")) {
        fprintf(stderr, "ogxsim init: %s already holds a machine; --force replaces it\n", p.machine.c_str());
        return EXIT_USAGE;
    }
    sim::Machine machine;
    dir.create(config, machine);
    printf("New machine in %s\n%s\n", p.machine.c_str(), board_summary(config).c_str());
    return 0;
}

// What handles INT 10h at the address: the first step only, or the whole chain down to the BIOS.
// A resident OGXMODE is known by its signature text 12Fh bytes after its hook; it leads on to the
// handler it saved. A far jump leads on to its target. Anything else is another program's code.
std::string video_chain(const sim::Machine& machine, uint16_t segment, uint16_t offset, bool whole) {
    constexpr uint16_t SIGNATURE_DISTANCE = RESIDENT_HOOK_SIZE;
    constexpr uint16_t HOOK_TO_SAVED =
        offsetof(ResidentData, hook_code) - offsetof(ResidentData, saved_previous_handler);
    constexpr uint16_t HOOK_TO_PSP = offsetof(ResidentData, signature_psp) - offsetof(ResidentData, hook_code);
    static const char signature[] = "Orvanta GX CUSTOM MONITOR";
    std::string out;
    char text[96];
    for (int step = 0; step < 16; ++step) {
        if (step) out += " -> ";
        if (segment == sim::BIOS_INT10_SEGMENT && offset == sim::BIOS_INT10_OFFSET) {
            if (!whole) return "the video BIOS";
            snprintf(text, sizeof text, "%04X:%04X the video BIOS", segment, offset);
            return out + text;
        }
        bool ours = true;
        for (uint16_t i = 0; i < 25; ++i)
            ours = ours && machine.read8(segment, static_cast<uint16_t>(offset + SIGNATURE_DISTANCE + i)) ==
                               static_cast<uint8_t>(signature[i]);
        uint16_t next_segment = 0, next_offset = 0;
        if (ours) {
            uint16_t psp = machine.read16(segment, static_cast<uint16_t>(offset + HOOK_TO_PSP));
            if (!whole) return "a resident OGXMODE";
            snprintf(text, sizeof text, "%04X:%04X resident OGXMODE (PSP %04X)", segment, offset, psp);
            uint16_t saved = static_cast<uint16_t>(offset - HOOK_TO_SAVED);
            next_offset = machine.read16(segment, saved);
            next_segment = machine.read16(segment, static_cast<uint16_t>(saved + 2));
        } else if (machine.read8(segment, offset) == 0xEA) {
            if (!whole) return "another program's handler";
            snprintf(text, sizeof text, "%04X:%04X another program's handler", segment, offset);
            next_offset = machine.read16(segment, static_cast<uint16_t>(offset + 1));
            next_segment = machine.read16(segment, static_cast<uint16_t>(offset + 3));
        } else {
            if (!whole) return "another program's handler";
            snprintf(text, sizeof text, "%04X:%04X another program's handler (where it leads is unknown)",
                     segment, offset);
            return out + text;
        }
        out += text;
        segment = next_segment;
        offset = next_offset;
    }
    return out + " -> ...";
}

int cmd_show(const Parsed& p) {
    sim::MachineDir dir(p.machine, sim::MachineDir::Access::Look);
    sim::Machine machine;
    load_existing(dir, machine);
    const uint8_t mode = machine.read8(0x0000, 0x449);
    const uint16_t vec_off = machine.read16(0x0000, 0x10 * 4);
    const uint16_t vec_seg = machine.read16(0x0000, 0x10 * 4 + 2);

    printf("Machine:          %s\n", p.machine.c_str());
    printf("Board:            %s\n", board_summary(machine.board).c_str());
    printf("Video mode:       %02Xh, %s (BIOS data 0449h)\n", mode, mode_name(mode));
    if (machine.vga.mode.vesa)
        printf("VESA mode:        %03Xh, %s (set through 4F02h)\n", machine.vga.mode.vesa,
               mode_name(machine.vga.mode.vesa));
    if (machine.second_adapter_active()) printf("Display:          the second adapter\n");

    printf("INT 10h vector:   %04X:%04X, %s\n", vec_seg, vec_off, video_chain(machine, vec_seg, vec_off, false).c_str());
    printf("INT 10h chain:    %s\n", video_chain(machine, vec_seg, vec_off, true).c_str());
    printf("Refresh code:     %Xh (CR5B bits 0-3)\n", machine.vga.crtc[0x5B] & 0x0F);
    const uint8_t clock_register = sim::board::MEMORY_CLOCK_REGISTER;
    double mhz = 0;
    if (machine.memory_clock_mhz(mhz))
        printf("Memory clock:     word %06Xh, %.1f MHz\n", machine.vga.clock.words[clock_register] & 0xFFFFFF, mhz);
    else
        printf("Memory clock:     not programmed since the machine was built\n");
    const sim::Machine::Timing t = machine.live_timing();
    printf("Timing:           %.1f kHz horizontal, %.1f Hz refresh (pixel clock %.3f MHz, totals %d x %d)\n",
           t.h_khz, t.v_hz, t.pixel_clock_mhz, t.h_total, t.v_total);
    const sim::CrtRaster r = sim::crt_raster(machine.vga);
    const unsigned d = r.dots_per_char;
    printf("Horizontal sync:  dots %u-%u (%u dots, %s); front porch %u dots, back porch %u dots, display %u dots\n",
           r.h_sync_start * d, r.h_sync_end * d, r.h_sync_width(), r.h_sync_negative ? "negative" : "positive",
           r.h_front_porch(), r.picture_left(), r.h_display * d);
    printf("Vertical sync:    lines %u-%u (%u lines, %s); front porch %u lines, back porch %u lines, display %u lines\n",
           r.v_sync_start, r.v_sync_end, r.v_sync_width(), r.v_sync_negative ? "negative" : "positive",
           r.v_front_porch(), r.picture_top(), r.v_display);
    return 0;
}

void print_register_file(const char* title, const uint8_t* values, int first, int count) {
    printf("%s\n", title);
    for (int i = 0; i < count; ++i) {
        if (i % 16 == 0) printf("  %02X:", first + i);
        printf(" %02X", values[first + i]);
        if (i % 16 == 15 || i == count - 1) printf("\n");
    }
}

int cmd_regs(const Parsed& p) {
    sim::MachineDir dir(p.machine, sim::MachineDir::Access::Look);
    sim::Machine machine;
    load_existing(dir, machine);
    const sim::Vga& v = machine.vga;
    printf("Miscellaneous Output: %02X\n", v.misc_output);
    print_register_file("CRT controller 00h-18h:", v.crtc, 0x00, 0x19);
    print_register_file("CRT controller extended 30h-6Fh:", v.crtc, 0x30, 0x40);
    print_register_file("Sequencer 00h-04h:", v.seq, 0x00, 0x05);
    print_register_file("Graphics controller 00h-08h:", v.gc, 0x00, 0x09);
    return 0;
}

int cmd_screen(const Parsed& p) {
    sim::MachineDir dir(p.machine, sim::MachineDir::Access::Look);
    sim::Machine machine;
    load_existing(dir, machine);
    if (p.has("--monitor") && !p.has("--png")) throw UsageError("--monitor goes with --png FILE");
    if (p.has("--monitor") && machine.second_adapter_active()) {
        fprintf(stderr, "ogxsim screen: the display is the second adapter's; --monitor shows the board's monitor only\n");
        return EXIT_FAILED;
    }
    if (p.has("--monitor")) {
        // The monitor of the program file's configuration (the multisync range when it cannot be read).
        uint8_t monitor = 0;
        std::string error;
        sim::MonitorRange range = sim::multisync_range();
        if (host::configured_monitor(dir.drive_c(), monitor, error))
            range = sim::monitor_range(monitor);
        else
            fprintf(stderr, "ogxsim screen: %s; the monitor is taken as multisync\n", error.c_str());
        const sim::MonitorView view = sim::monitor_view(machine, range);
        if (!sim::write_png(view.picture, p.options.at("--png"), error)) {
            fprintf(stderr, "ogxsim screen: %s: %s\n", p.options.at("--png").c_str(), error.c_str());
            return EXIT_FAILED;
        }
        if (!view.in_range)
            fprintf(stderr, "ogxsim screen: the timing (%.1f kHz, %.1f Hz) is out of the monitor's range\n",
                    view.raster.h_khz, view.raster.v_hz);
        return 0;
    }
    if (p.has("--png")) {
        std::string error;
        if (!sim::write_screen_png(machine, p.options.at("--png"), error)) {
            fprintf(stderr, "ogxsim screen: %s: %s\n", p.options.at("--png").c_str(), error.c_str());
            return EXIT_FAILED;
        }
        return 0;
    }
    if (machine.vga.mode.kind != sim::ModeKind::Text && !machine.second_adapter_active()) {
        fprintf(stderr, "ogxsim screen: video mode %02Xh is a graphics mode; --png FILE saves the picture\n",
                machine.read8(0x0000, 0x449));
        return EXIT_FAILED;
    }
    const std::vector<std::string> lines = sim::screen_lines_utf8(machine);
    for (const std::string& line : lines) printf("%s\n", line.c_str());
    return 0;
}

// Where int10 points ES:DI, DS:SI (and ES:BP, ES:DX) unless told otherwise: a 64 KB segment of
// conventional memory whose bytes are put back after the call, so that a buffer the function fills
// is printed, not stored with the machine.
constexpr uint16_t SCRATCH_SEGMENT = 0x9000;

int cmd_int10(const Parsed& p) {
    sim::Regs r;
    r.flags = 0x0202;   // a program's flags at its INT: interrupts enabled (and bit 1, always set)
    uint16_t* fields[] = {&r.ax, &r.bx, &r.cx, &r.dx};
    for (size_t i = 0; i < p.words.size(); ++i) *fields[i] = hex16(p.words[i]);
    r.ds = r.es = SCRATCH_SEGMENT;
    bool scratch = true;
    const std::pair<const char*, uint16_t*> pointers[] = {
        {"--es", &r.es}, {"--di", &r.di}, {"--ds", &r.ds}, {"--si", &r.si}, {"--bp", &r.bp}};
    for (const auto& [option, field] : pointers)
        if (p.has(option)) {
            *field = hex16(p.options.at(option));
            if (std::string(option) == "--es" || std::string(option) == "--ds") scratch = false;
        }
    const int dump = p.has("--dump") ? decimal_in("--dump", p.options.at("--dump"), 1, 65536) : 0;
    sim::MachineDir dir(p.machine);
    sim::Machine machine;
    load_existing(dir, machine);
    const uint16_t buffer_segment = r.es, buffer_offset = r.di;
    std::vector<uint8_t> kept;
    if (scratch)
        for (uint32_t i = 0; i < 0x10000; ++i) kept.push_back(machine.read8(SCRATCH_SEGMENT, static_cast<uint16_t>(i)));
    host::bind(&machine);
    machine.int10(r);
    host::bind(nullptr);
    std::vector<uint8_t> returned;
    for (int i = 0; i < dump; ++i)
        returned.push_back(machine.read8(buffer_segment, static_cast<uint16_t>(buffer_offset + i)));
    if (scratch)
        for (uint32_t i = 0; i < 0x10000; ++i) machine.write8(SCRATCH_SEGMENT, static_cast<uint16_t>(i), kept[i]);
    dir.save(machine);
    printf("AX=%04X BX=%04X CX=%04X DX=%04X SI=%04X DI=%04X BP=%04X DS=%04X ES=%04X flags=%04X\n", r.ax, r.bx,
           r.cx, r.dx, r.si, r.di, r.bp, r.ds, r.es, r.flags);
    for (size_t row = 0; row < returned.size(); row += 16) {
        printf("%04X:%04X ", buffer_segment, static_cast<uint16_t>(buffer_offset + row));
        std::string text;
        for (size_t i = row; i < row + 16; ++i) {
            if (i < returned.size()) {
                printf(" %02X", returned[i]);
                text += returned[i] >= 0x20 && returned[i] < 0x7F ? static_cast<char>(returned[i]) : '.';
            } else {
                printf("   ");
            }
        }
        printf("  %s\n", text.c_str());
    }
    return 0;
}

// Exit codes of a run that the program did not choose.
constexpr int EXIT_CANNOT_RUN = 2;        // the machine or the program file cannot be used
constexpr int EXIT_INPUT_ENDED = 3;       // scripted input ended while the program waited for a key
constexpr int EXIT_BROKEN_OFF = 4;        // the CPU stopped the program (a fault, Ctrl-C) or another failure

// What helps when code in the machine's memory keeps failing.
constexpr const char* REBOOT_HINT = "`ogxsim reboot` starts the machine afresh, drive C: kept";

const char* dos_error_text(int code) {
    switch (code) {
        case sim::DOS_E_FILE_NOT_FOUND: return "file not found";
        case sim::DOS_E_PATH_NOT_FOUND: return "path not found";
        case sim::DOS_E_ACCESS_DENIED: return "access denied";
        case sim::DOS_E_NO_MEMORY: return "not enough memory";
        case sim::DOS_E_INVALID_FORMAT: return "invalid program file format";
        default: return "cannot be run";
    }
}

// A save that has begun is finished: the ending signals wait until the process is gone.
void hold_ending_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, sig);
    sigprocmask(SIG_BLOCK, &set, nullptr);
}

int cmd_run(const Parsed& p) {
    term::install_signal_handlers("ogxsim run");
    sim::MachineDir dir(p.machine);
    sim::Machine machine;
    load_existing(dir, machine);
    std::string limit_error;
    if (!host::bound_unattended_run(machine, p.has("--cpu-limit") ? p.options.at("--cpu-limit").c_str() : nullptr,
                                    limit_error))
        throw UsageError(limit_error);
    const std::string program = p.words[0];
    std::string tail;
    for (size_t i = 1; i < p.words.size(); ++i) tail += " " + p.words[i];

    host::ConsoleLink link(machine);
    machine.host = &link;
    host::bind(&machine);
    struct Unbind {
        sim::Machine& m;
        ~Unbind() {
            m.host = nullptr;
            host::bind(nullptr);
        }
    } unbind{machine};

    int code = 0;
    try {
        sim::dos_release_program(machine);   // the host program is not running: COMMAND.COM is
        code = machine.exec_program(program, tail);
    } catch (const sim::KeySourceEnded&) {
        link.finish();
        fprintf(stderr, "ogxsim run: end of input while waiting for a key; the machine state is not saved\n");
        return EXIT_INPUT_ENDED;
    } catch (const sim::CpuTimeUp& e) {
        link.finish();
        fprintf(stderr, "ogxsim run: %s: %s; the machine state is not saved\n", program.c_str(), e.what());
        return EXIT_BROKEN_OFF;
    } catch (const sim::CpuFault& e) {
        link.finish();
        fprintf(stderr, "ogxsim run: %s: %s; the machine state is not saved. %s\n", program.c_str(), e.what(),
                REBOOT_HINT);
        return EXIT_BROKEN_OFF;
    } catch (const sim::ProgramTerminated&) {
        link.finish();
        fprintf(stderr, "ogxsim run: the program ended outside its run; the machine state is not saved\n");
        return EXIT_BROKEN_OFF;
    } catch (const sim::StoreError&) {
        throw;
    } catch (const std::exception& e) {
        link.finish();
        fprintf(stderr, "ogxsim run: %s; the machine state is not saved\n", e.what());
        return EXIT_BROKEN_OFF;
    }
    link.finish();
    if (code < 0) {
        fprintf(stderr, "ogxsim run: %s: %s (DOS error %d)\n", program.c_str(), dos_error_text(-code), -code);
        return EXIT_CANNOT_RUN;
    }
    hold_ending_signals();
    machine.host = nullptr;
    dir.save(machine);
    return code;
}

// The display on the terminal until Esc or q; the machine is not changed.
int cmd_view(const Parsed& p) {
    sim::MachineDir dir(p.machine, sim::MachineDir::Access::Look);
    sim::Machine machine;
    load_existing(dir, machine);
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        fprintf(stderr, "ogxsim view: needs a terminal\n");
        return EXIT_FAILED;
    }
    term::TerminalView view(stdout, stdin);
    term::MonitorFeed feed;
    feed.follow_program_file(host::program_file(dir.drive_c()), [drive_c = dir.drive_c()](uint8_t& monitor) {
        std::string error;
        return host::configured_monitor(drive_c, monitor, error);
    });
    for (;;) {
        const int due = feed.show(machine, view, term::MonitorFeed::Clock::now());
        int code = 0;
        bool function_key = false;
        if (view.read_key(due >= 0 ? due : -1, code, function_key) && !function_key &&
            (code == 0x1B || code == 'q' || code == 'Q'))
            break;
    }
    return 0;
}

// As a PC's reset button: memory, the interrupt table, the BIOS data area, resident programs and
// the video state start afresh as at power-on. The board as built and drive C: (the program file
// with its configuration) stay.
int cmd_reboot(const Parsed& p) {
    sim::MachineDir dir(p.machine);
    if (!dir.exists())
        throw sim::StoreError("no machine in " + dir.path().string() + " (create one with: ogxsim init --machine " +
                              dir.path().string() + ")");
    sim::Machine machine;
    dir.load(machine);   // a state that cannot be read names no board: its message says init --force
    machine.reset(machine.board);
    hold_ending_signals();
    dir.save(machine);
    printf("Machine rebooted: %s\n", board_summary(machine.board).c_str());
    return 0;
}

// ---- ogxsim pattern ------------------------------------------------------------------------------

// The graphics mode of `ogxsim pattern`, and the call that sets it.
struct PatternMode {
    int index;            // in the board's mode list
    uint16_t ax, bx;      // the set-mode call
    std::string asked;    // as the user named it
};

std::string listed_mode_name(int index) {
    const DisplayMode& d = display_modes[index];
    return std::to_string(d.width) + "x" + std::to_string(d.height) + "x" + d.colours;
}

// What `ogxsim pattern` takes: every mode of the board with its numbers.
std::string pattern_modes_list() {
    std::string list;
    for (int m = 0; m < SELECTABLE_MODE_COUNT; ++m) {
        std::string numbers;
        for (const ModeMapRecord& record : mode_map) {
            if (record.index != m) continue;
            char number[8];
            snprintf(number, sizeof number, "%s%02Xh", numbers.empty() ? "" : " ", record.mode);
            numbers += number;
        }
        char line[120];
        snprintf(line, sizeof line, "\n  #%-2d %-13s %s", m, listed_mode_name(m).c_str(),
                 numbers.empty() ? "(no mode number)" : numbers.c_str());
        list += line;
    }
    return list;
}

// A mode as a DOS user writes it: its BIOS or VESA mode number in hexadecimal ("101h", "69h",
// "0x4D" or bare "4D"), which is then set by that number; WIDTHxHEIGHTxCOLOURS ("640x480x256",
// colours 16, 256, 65K or 16M); or "#N", the position 0-18 in the board's mode list.
PatternMode pattern_mode(const std::string& word) {
    auto listed = [](int index, const std::string& asked) {
        const DisplayMode& d = display_modes[index];
        return PatternMode{index, d.set_ax, d.set_bx, asked};
    };
    if (word.size() > 1 && word[0] == '#') {
        char* end = nullptr;
        const long index = strtol(word.c_str() + 1, &end, 10);
        if (*end == 0 && isdigit(static_cast<unsigned char>(word[1])) && index >= 0 && index < SELECTABLE_MODE_COUNT)
            return listed(static_cast<int>(index), word);
    }
    std::string upper;
    for (char c : word) upper += static_cast<char>(toupper(static_cast<unsigned char>(c)));
    for (int m = 0; m < SELECTABLE_MODE_COUNT; ++m)
        if (upper == std::to_string(display_modes[m].width) + "X" + std::to_string(display_modes[m].height) + "X" +
                         display_modes[m].colours)
            return listed(m, word);
    uint16_t number = 0;
    bool is_number = word[0] != '#';
    try {
        number = hex16(word);
    } catch (const UsageError&) {
        is_number = false;
    }
    if (is_number) {
        const int index = mode_for_bios_number(number);
        if (index >= 0) {
            if (number < 0x100) return PatternMode{index, number, 0, word};
            return PatternMode{index, 0x4F02, number, word};
        }
        char what[80];
        snprintf(what, sizeof what, "mode %02Xh is no graphics mode of the board", number);
        throw UsageError(std::string(what) + "; the modes (by number, size or #position):" + pattern_modes_list());
    }
    throw UsageError("'" + word + "' names no mode; the modes (by number, size or #position):" + pattern_modes_list());
}

int cmd_pattern(const Parsed& p) {
    const PatternMode mode = pattern_mode(p.words[0]);
    const int index = mode.index;
    const std::string name = listed_mode_name(index);
    if (mode.ax == 0) {
        fprintf(stderr, "ogxsim pattern: mode #%d (%s) has no set-mode call\n", index, name.c_str());
        return EXIT_FAILED;
    }
    sim::MachineDir dir(p.machine);
    sim::Machine machine;
    load_existing(dir, machine);
    host::bind(&machine);
    sim::Regs r;
    r.ax = mode.ax;
    r.bx = mode.bx;
    machine.int10(r);
    if (machine.vga.mode.mode_index != index) {
        host::bind(nullptr);
        fprintf(stderr, "ogxsim pattern: the board cannot set %s (%s); nothing changed\n", mode.asked.c_str(),
                name.c_str());
        return EXIT_FAILED;
    }
    draw_test_pattern(static_cast<uint8_t>(index));
    host::bind(nullptr);
    dir.save(machine);
    printf("Mode %s (%s) set with its test pattern\n", mode.asked.c_str(), name.c_str());
    return 0;
}

struct Entry {
    Command command;
    std::function<int(const Parsed&)> run;
};

const std::vector<Entry>& commands() {
    static const std::vector<Entry> list = {
        {{"init", "[--bus vlb|pci] [--memory 1|2|4] [--dac 0-5] [--display colour|mono] [--no-board-name]\n"
                  "       [--second-adapter none|mono|colour] [--force] [--machine DIR]",
          "Builds a new machine (default: PCI, 2 MB, DAC type 2, colour display, board name in the\n"
          "video ROM, no second adapter) with a fresh drive C:. An existing machine is kept unless\n"
          "--force is given.\n",
          {"--bus", "--memory", "--dac", "--display", "--second-adapter"}, {"--no-board-name", "--force"}, 0, 0},
         cmd_init},
        {{"show", "[--machine DIR]",
          "Prints the board, the current video mode, the INT 10h vector and the chain of handlers\n"
          "behind it (a resident OGXMODE with its PSP, down to the video BIOS), the refresh code in CR5B,\n"
          "the programmed memory clock and the timing that the live CRT controller values and the\n"
          "pixel clock give, with the sync positions and porches in dots and lines.\n",
          {}, {}, 0, 0},
         cmd_show},
        {{"regs", "[--machine DIR]",
          "Prints the register files as they stand: CRT controller 00h-18h and 30h-6Fh,\n"
          "Miscellaneous Output, sequencer, graphics controller.\n",
          {}, {}, 0, 0},
         cmd_regs},
        {{"screen", "[--png FILE|- [--monitor]] [--machine DIR]",
          "Prints the text screen as UTF-8, one line a row; with --png, writes the picture (- for\n"
          "standard output). --monitor writes it as the configured monitor shows it: the whole\n"
          "raster between two sync pulses, the picture placed by the sync positions, the blanking\n"
          "black, or a blank screen with an out-of-range notice.\n",
          {"--png"}, {"--monitor"}, 0, 0},
         cmd_screen},
        {{"int10", "AX [BX [CX [DX]]] [--es SEG] [--di OFF] [--ds SEG] [--si OFF] [--bp OFF] [--dump N]\n"
                   "       [--machine DIR]",
          "Issues INT 10h through the interrupt vector with the registers given (hexadecimal; the\n"
          "others 0), prints the registers it returns and stores the machine. DS and ES point at a\n"
          "scratch segment (9000h) whose bytes are put back after the call, so a buffer the function\n"
          "fills at ES:DI changes nothing stored; --es/--ds point them elsewhere (and writes there\n"
          "stay). --dump N prints the first N bytes at ES:DI (as given) after the call.\n",
          {"--es", "--di", "--ds", "--si", "--bp", "--dump"}, {}, 1, 4},
         cmd_int10},
        {{"run", "PROGRAM [WORDS...] [--machine DIR]",
          "Loads a .COM or .EXE program from drive C: as DOS does and runs it on the simulated PC's\n"
          "CPU with the words as its command tail. The terminal is its console as for ogxmode;\n"
          "standard input that is not a terminal gives PC console bytes. Ends with the program's exit\n"
          "code (the machine stored), or without storing anything: 2 when the program cannot be\n"
          "loaded, 3 when scripted input ends during a key wait, 4 when the CPU stops the program.\n"
          "C:\\COMMAND.COM /C runs one command line.\n",
          {"--cpu-limit"}, {}, 1, 1000, true},
         cmd_run},
        {{"view", "[--machine DIR]",
          "Shows the display on the terminal as ogxmode does (a graphics mode as the monitor shows\n"
          "it, with a status line) until Esc or q. The machine is not changed.\n",
          {}, {}, 0, 0},
         cmd_view},
        {{"pattern", "MODE [--machine DIR]",
          "Sets a graphics mode through the interrupt vector and draws the program's centering test\n"
          "pattern into it; the machine is stored in that mode. MODE is a mode number in hexadecimal\n"
          "as DOS users write it (101h, 69h, 4D: set by that number), WIDTHxHEIGHTxCOLOURS such as\n"
          "640x480x256, or #N, the position 0-18 in the board's mode list.\n",
          {}, {}, 1, 1},
         cmd_pattern},
        {{"reboot", "[--machine DIR]",
          "Restarts the simulated PC as its reset button would: memory, the interrupt vectors, the\n"
          "BIOS data area, resident programs and the video state start afresh as at power-on. The\n"
          "board as built and drive C: (C:\\OGXMODE.EXE with its configuration) are kept.\n",
          {}, {}, 0, 0},
         cmd_reboot},
    };
    return list;
}

void general_usage(FILE* out) {
    fprintf(out, "usage: ogxsim COMMAND [options]\n\ncommands:\n");
    for (const Entry& e : commands()) fprintf(out, "  %-7s %s\n", e.command.name, e.command.synopsis);
    tools::file_commands_usage(out);
    fprintf(out, "\n'ogxsim COMMAND --help' says more; 'ogxsim --version' gives the version.\n");
}

}  // namespace

int run(int argc, char** argv);

int main(int argc, char** argv) {
    host::keep_standard_descriptors();
    ::signal(SIGXFSZ, SIG_IGN);   // a write past the file size limit fails and is reported instead

    const int code = run(argc, argv);
    if (!host::standard_output_ok()) {
        fprintf(stderr, "ogxsim: cannot write standard output: %s\n", strerror(errno));
        return code ? code : EXIT_FAILED;
    }
    return code;
}

int run(int argc, char** argv) {
    if (argc < 2) {
        general_usage(stderr);
        return EXIT_USAGE;
    }
    const std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        general_usage(stdout);
        return 0;
    }
    if (name == "--version") {
        printf("ogxsim %s\n", host::VERSION);
        return 0;
    }
    if (int code = 0; tools::run_file_command(name, argc, argv, code)) return code;
    const Entry* entry = nullptr;
    for (const Entry& e : commands())
        if (name == e.command.name) entry = &e;
    if (!entry) {
        fprintf(stderr, "ogxsim: unknown command '%s'\n", name.c_str());
        general_usage(stderr);
        return EXIT_USAGE;
    }
    try {
        const std::optional<Parsed> parsed = parse(entry->command, argc, argv);
        if (!parsed) return 0;
        return entry->run(*parsed);
    } catch (const UsageError& e) {
        fprintf(stderr, "ogxsim %s: %s (see ogxsim %s --help)\n", name.c_str(), e.what(), name.c_str());
        return EXIT_USAGE;
    } catch (const sim::StoreError& e) {
        fprintf(stderr, "ogxsim %s: %s\n", name.c_str(), e.what());
        return EXIT_USAGE;
    } catch (const sim::CpuFault& e) {
        fprintf(stderr, "ogxsim %s: %s; nothing stored. %s\n", name.c_str(), e.what(), REBOOT_HINT);
        return EXIT_FAILED;
    } catch (const std::exception& e) {
        fprintf(stderr, "ogxsim %s: %s\n", name.c_str(), e.what());
        return EXIT_FAILED;
    }
}
