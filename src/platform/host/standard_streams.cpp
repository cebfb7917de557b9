/*
 * Keeps descriptors 0-2 occupied, and reports whether standard output lost data. A failed write's
 * errno is kept through note_output_error, and standard_output_ok sets errno to that first reason,
 * then to the flush's own, then to EIO.
 */
#include "platform/host/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace host {
namespace {
int first_output_error = 0;
}  // namespace

void note_output_error(int error) {
    if (!first_output_error) first_output_error = error;
}

void keep_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        // Only a descriptor that fcntl reports as EBADF is filled; an open one, or any other
        // failure, is left alone.
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int opened = ::open("/dev/null", O_RDONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

bool standard_output_ok() {
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int e = errno;
    const bool ok = flushed && !std::ferror(stdout);
    if (!ok && e) note_output_error(e);
    if (!ok) errno = first_output_error;
    if (!ok && !errno) errno = EIO;
    return ok;
}

}  // namespace host
