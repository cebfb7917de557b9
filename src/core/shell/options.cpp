// Program entry and the option table.
#include "shell/options.h"

#include "config/config.h"
#include "ui/config_save.h"
#include "hw/modes.h"
#include "hw/platform.h"
#include "report/report.h"
#include "resident/resident.h"
#include "records/resident_data.h"
#include "screens/diagnostics.h"
#include "screens/help.h"
#include "screens/pages.h"
#include "shell/interactive.h"
#include "shell/reports.h"
#include "records/run_state.h"
#include "timing/apply.h"
#include "timing/tables.h"
#include "ui/keyboard.h"
#include "ui/menu.h"
#include "ui/screen.h"
#include "ui/text.h"

namespace {

const char empty_text[] = "";

// ---- Mode keywords ------------------------------------------------------------------------------

template <uint8_t Mode>
void wide_banner(const char*) { set_mode_wide_banner(Mode); }

template <uint8_t Mode, uint8_t Attribute>
void wide_bar(const char*) { set_mode_wide_bar(Mode, Attribute); }

template <uint8_t Mode, uint8_t Attribute>
void short_bar(const char*) { set_mode_short_bar(Mode, Attribute); }

template <uint8_t Mode, uint8_t Attribute>
void short_banner(const char*) { set_mode_short_banner(Mode, Attribute); }

// ---- Colour and monitor keywords ----------------------------------------------------------------

void option_colour(const char*) {
    config_block().config_flags |= CONFIG_COLOUR;
    apply_colour_setting();
    set_mode_wide_banner(0x03);
}

void option_mono(const char*) {
    config_block().config_flags &= static_cast<uint8_t>(~CONFIG_COLOUR);
    apply_colour_setting();
    set_mode_wide_banner(0x03);
}

[[noreturn]] void choose_monitor(uint8_t index) {
    config_block().monitor_index = index;
    apply_timing_class(monitor_database[index].timing_class);
    save_configuration();
    finish_program();
}

void option_fixed(const char*) { choose_monitor(0); }
void option_4fg(const char*) { choose_monitor(6); }
void option_5fg(const char*) { choose_monitor(8); }
void option_ctx(const char*) { choose_monitor(10); }

// "MONITOR": the resident module for the custom monitor; any other monitor's class is applied,
// saved and named.
void monitor_option(const char*) {
    set_up_configured_monitor(true);
    finish_program();
}

// "-U", "/U": unloads the resident module for the custom monitor; any other monitor is only named.
void unload_option(const char*) {
    uint8_t index = config_block().monitor_index;
    if (index == CUSTOM_MONITOR) {
        release_program_blocks();
        unload_resident();
    }
    print("\n Configured Monitor: %s\n", monitor_record(index).label + 2);
    finish_program();
}

void option_information(const char* argument) {
    write_report(argument);
    finish_program();
}


}  // namespace

void option_80x25(const char*) { set_mode_wide_banner(0x03); }
void option_80x25m(const char*) { set_mode_wide_banner(0x07); }
void option_132x25(const char*) { set_mode_wide_banner(0x55); }
void option_132x43(const char*) { set_mode_wide_banner(0x54); }

const OptionEntry option_table[OPTION_COUNT + 1] = {
    {"0", short_bar<0x00, 0x1F>},
    {"1", short_bar<0x01, 0x1F>},
    {"2", wide_banner<0x02>},
    {"3", option_80x25},
    {"4", short_bar<0x04, 0x01>},
    {"5", short_bar<0x05, 0x01>},
    {"6", wide_banner<0x06>},
    {"7", option_80x25m},
    {"D", short_bar<0x0D, 0x8E>},
    {"E", wide_bar<0x0E, 0x8E>},
    {"F", wide_banner<0x0F>},
    {"10", wide_bar<0x10, 0x8E>},
    {"11", wide_banner<0x11>},
    {"12", wide_bar<0x12, 0x8E>},
    {"13", short_banner<0x13, 0x09>},
    {"VGA", option_80x25},
    {"80X25", option_80x25},
    {"80X25M", option_80x25m},
    {"40X25", short_bar<0x01, 0x1F>},
    {"132X43", option_132x43},
    {"132X25", option_132x25},
    {"54", option_132x43},
    {"55", option_132x25},
    {"49", wide_banner<0x49>},
    {"69", wide_banner<0x69>},
    {"70", wide_banner<0x70>},
    {"71", wide_banner<0x71>},
    {"72", wide_banner<0x72>},
    {"4A", wide_banner<0x4A>},
    {"4B", wide_banner<0x4B>},
    {"6A", wide_banner<0x6A>},
    {"6B", wide_banner<0x6B>},
    {"73", wide_banner<0x73>},
    {"74", wide_banner<0x74>},
    {"75", wide_banner<0x75>},
    {"4C", wide_banner<0x4C>},
    {"6C", wide_banner<0x6C>},
    {"4D", wide_banner<0x4D>},
    {"6D", wide_banner<0x6D>},
    {"76", wide_banner<0x76>},
    {"77", wide_banner<0x77>},
    {"78", wide_banner<0x78>},
    {"4E", wide_banner<0x4E>},
    {"60", wide_banner<0x60>},
    {"61", wide_banner<0x61>},
    {"62", wide_banner<0x62>},
    {"6E", wide_banner<0x6E>},
    {"4F", wide_banner<0x4F>},
    {"6F", wide_banner<0x6F>},
    {"79", wide_banner<0x79>},
    {"7A", wide_banner<0x7A>},
    {"TELL", report_mode},
    {"VERSION", report_version},
    {"INFO", option_information},
    {"VIP", option_information},
    {"COLOR", option_colour},
    {"MONO", option_mono},
    {"-H", report_usage},
    {"/H", report_usage},
    {"-?", report_usage},
    {"/?", report_usage},
    {"?", report_usage},
    {"H", report_usage},
    {"MCLK", set_memory_clock},
    {"FIXED", option_fixed},
    {"4FG", option_4fg},
    {"5FG", option_5fg},
    {"CTX", option_ctx},
    {"MONITOR", monitor_option},
    {"-U", unload_option},
    {"/U", unload_option},
    {"CLOCK", report_clock},
    {"CHKSUM", report_file_id},
    {nullptr, nullptr},
};

// Runs the handler of a keyword of the table, as the command line would.
void run_keyword(const char* keyword) {
    for (const OptionEntry* option = option_table; option->keyword; ++option)
        if (text_equal(option->keyword, keyword) && option->handler) option->handler("");
}

// ---- Start-up -----------------------------------------------------------------------------------

void program_main(int argc, char** argv) {
    dos_shell_plug = dos_shell;
    help_plug = show_help;
    diagnostics_plug = diagnostics_menu;
    information_plug = show_information;
    keyword_plug = run_keyword;
    bind_main_pages();

    run_state = RunState{};
    current_page = 0;
    for (PageRecord& page : page_table) page.selected = 0;

    store_signature_psp(program_psp());
    // The run-time heap's growth step has no counterpart here: the program's heap is a fixed
    // arena of its own (ui/heap.h) and never asks DOS for more memory.
    text_copy(run_state.program_path, sizeof run_state.program_path,
              (argc > 0 && argv[0] != nullptr) ? argv[0] : empty_text);
    initialise_run_state();

    // A block altered outside the program gets the configured monitor's timings back, in memory
    // only.
    repair_configuration();

    // A save refused at the prompt puts the backup back. The interactive start takes it again
    // before the menus change anything; taking it here as well gives a refusal on the command
    // line the block as this run found it, not an empty buffer.
    backup_configuration();

    parse_options(argc, argv);
    interactive_start();
}

int parse_options(int count, char** arguments) {
    for (int i = 1; i < count; ++i) {
        char* word = arguments[i];
        if (word == nullptr) continue;
        text_upper(word);
        // The word after the last one reads as empty text.
        const char* argument = (i + 1 < count && arguments[i + 1] != nullptr) ? arguments[i + 1] : empty_text;
        for (const OptionEntry* entry = option_table; entry->keyword != nullptr; ++entry) {
            if (entry->handler != nullptr && text_equal(entry->keyword, word)) entry->handler(argument);
        }
    }
    return count;
}

