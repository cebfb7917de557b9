// Saving the configuration block with the user in the loop: the error box of a failed write, and
// the prompt that asks before the old configuration is replaced.
#pragma once

// Repairs the checksum and writes the block into the program file; a failure shows the error box.
void save_configuration();
// Shows the notice and asks; Enter saves, Esc goes back to the backup and the start mode.
void confirm_and_save();
