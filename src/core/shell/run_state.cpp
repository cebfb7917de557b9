// The run state: what the program learns about the machine and the board at start.
#include "records/run_state.h"

#include "config/config.h"
#include "hw/board.h"
#include "hw/platform.h"
#include "records/resident_data.h"
#include "screens/centering.h"
#include "screens/diagnostics.h"
#include "timing/apply.h"
#include "ui/screen.h"


namespace {
constexpr uint16_t COLOUR_TEXT_SEGMENT = 0xB800;
constexpr uint16_t MONO_TEXT_SEGMENT = 0xB000;
constexpr uint16_t BDA_VIDEO_DISPLAY_DATA = 0x0489;   // bit 0: VGA mono emulation available
}  // namespace

void initialise_run_state() {
    ConfigBlock& block = config_block();

    // The flags as stored, before anything below changes them.
    run_state.start_flags = block.config_flags;
    run_state.start_mode = get_mode();

    board_query();

    // Clears the screen in the start mode.
    set_mode(static_cast<uint8_t>(run_state.start_mode));
    uint16_t segment = (block.config_flags & CONFIG_COLOUR) ? COLOUR_TEXT_SEGMENT : MONO_TEXT_SEGMENT;
    run_state.text_segment = segment;
    select_text_buffer(segment);

    // The board's memory size code replaces whatever the stored block held.
    block.config_flags = static_cast<uint8_t>((block.config_flags & ~CONFIG_MEMORY_MASK) |
                                              ((run_state.memory_mb & 0x07) << 4));

    // The centering utility's mode list by the memory size, with each mode's highest timing choice.
    prepare_custom_mode_list(run_state.memory_mb, run_state.dac_type);

    // Three tests when the BIOS offers monochrome emulation, otherwise colour and extended only.
    run_state.diagnostics_list =
        (bios_data_read(BDA_VIDEO_DISPLAY_DATA) & 0x01) ? diagnostics_three : diagnostics_two;

    run_command("cls");
}
