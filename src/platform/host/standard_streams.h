// The standard streams of the host programs.
#pragma once

namespace host {

// Puts /dev/null (opened for reading only) on any of descriptors 0-2 that is closed, so that no
// file the program opens later takes a standard stream's number. Writing to a closed standard
// output then fails, as it should, instead of landing in that file.
void keep_standard_descriptors();

// Remembers why a write to standard output failed (the first reason is kept).
void note_output_error(int error);

// Flushes standard output; false when something written to it was lost (errno says why).
bool standard_output_ok();

}  // namespace host
