// The configuration block's checksum, its write-back into the program file, the file identifier
// and the backup.
#pragma once

#include <stdint.h>
#include "records/config_block.h"

bool     verify_and_update_checksum();
bool     write_configuration_block();     // false on success
uint16_t read_file_id();
void     backup_configuration();
void     restore_configuration();
// The start's check of the block: the checksum made valid in memory, a monitor number that names
// nothing taken back to the first monitor, and, when either was wrong, the configured monitor's
// timings applied again (in memory only). True when the block was altered outside the program.
bool     repair_configuration();
