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
