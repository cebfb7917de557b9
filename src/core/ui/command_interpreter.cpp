// The search for the command interpreter: the configured path, then PATH, then the current
// directory. The DOS shell, the diagnostics program and the information report run through it.
#include "ui/command_interpreter.h"

#include "hw/dos.h"
#include "hw/platform.h"
#include "ui/text.h"
#include "ui/window.h"

char shell_path[260] = "C:\\COMMAND.COM";

namespace {

// PATH is read up to this many characters; an element cut by the limit is not tried.
constexpr uint16_t PATH_BUFFER = 512;
char path_value[PATH_BUFFER];
char candidate[sizeof shell_path];

bool ends_with_backslash(const char* s, uint16_t length) { return length > 0 && s[length - 1] == '\\'; }

}  // namespace

int16_t require_command_interpreter() {
    if (find_command_interpreter() == 0) return 0;
    error_box("F U N C T I O N   D I S A B L E D", "Error setting in system PATH or COMSPEC.");
    return -1;
}

int16_t find_command_interpreter() {
    if (file_exists(shell_path) == 0) return 0;

    if (get_environment("PATH", path_value, sizeof path_value)) {
        uint16_t total = text_length(path_value);
        bool cut = total >= sizeof path_value - 1;
        uint16_t start = 0;
        while (start <= total) {
            uint16_t end = start;
            while (end < total && path_value[end] != ';') ++end;
            if (cut && end == total) break;          // the last element may have lost characters
            uint16_t length = static_cast<uint16_t>(end - start);
            if (length == 0) {                         // an empty element names no directory
                start = static_cast<uint16_t>(end + 1);
                continue;
            }
            const char* name = ends_with_backslash(path_value + start, length) ? "COMMAND.COM"
                                                                               : "\\COMMAND.COM";
            // A candidate longer than the buffer is skipped: a shortened path would name another file.
            if (size_t(length) + text_length(name) < sizeof candidate) {
                for (uint16_t i = 0; i < length; ++i) candidate[i] = path_value[start + i];
                candidate[length] = 0;
                text_append(candidate, sizeof candidate, name);
                if (file_exists(candidate) == 0) {
                    text_copy(shell_path, sizeof shell_path, candidate);
                    return 0;
                }
            }
            start = static_cast<uint16_t>(end + 1);
        }
    }

    if (file_exists("COMMAND.COM") == 0) {
        text_copy(shell_path, sizeof shell_path, "COMMAND.COM");
        return 0;
    }
    return -1;
}

int16_t file_exists(const char* path) {
    uint16_t handle = 0;
    if (dos_open(path, DOS_READ, &handle) != 0) return -1;
    dos_close(handle);
    return 0;
}
