// Drive C: on a host folder.
#include "sim/drive.h"

#include <unistd.h>

namespace sim {

DosFile::~DosFile() {
    if (fd >= 0) ::close(fd);
}

}  // namespace sim
