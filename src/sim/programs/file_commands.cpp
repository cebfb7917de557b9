// The file commands REN, DEL, MD and RD, with DOS's messages.
#include <string>
#include <vector>

#include "sim/dos/dos.h"
#include "sim/dos/drive.h"
#include "sim/machine/machine.h"
#include "sim/programs/interpreter.h"
#include "sim/programs/wildcards.h"

namespace sim::command {

// REN, DEL, MD and RD split the text after the command word with the shared parameter helpers,
// report failures through emit in DOS's wording, and return 0 on success and 1 otherwise. REN, and
// DEL given a wildcard or a directory, list the directory named before the last name with
// drive::list_directory and act on each matching file entry, passing over subdirectories. MD, RD
// and DEL of a single file hand the name straight to the drive layer, RD only after checking it is
// not the current directory or one above it.
int Interpreter::ren(const std::string& rest) {
    std::vector<std::string> p = parameters(rest);
    if (p.size() < 2) {
        emit("Required parameter missing\r\n");
        return 1;
    }
    if (p.size() > 2) {
        emit("Too many parameters - " + p[2] + "\r\n");
        return 1;
    }
    const std::string& from = p[0];
    const std::string& to = p[1];
    // The new name may carry no drive or directory, so REN renames only within the directory the
    // source names.
    if (to.find_first_of("\\/:") != std::string::npos) {
        emit("Invalid parameter - " + to + "\r\n");
        return 1;
    }
    std::string dir_part, pattern;
    split_last_name(from, dir_part, pattern);
    if (!valid_pattern(pattern) || !valid_pattern(to) || !drive::valid_names(dir_part)) {
        // The message names the target when it is the invalid one, otherwise the source.
        emit("Invalid filename - " + (valid_pattern(to) ? from : to) + "\r\n");
        return 1;
    }
    drive::Listing listing;
    if (uint16_t e = drive::list_directory(m_.drive_c, m_.dos.cwd, dir_arg(dir_part), listing)) {
        emit(file_error(e, from) + "\r\n");
        return 1;
    }
    int done = 0, failed = 0;
    for (const drive::DirEntry& e : listing.entries) {
        if (e.is_dir || !matches(pattern, e.name)) continue;
        std::string name = apply_template(e.name, to);
        // A template result that is not a valid name counts as a failure with the path-not-found
        // code, without calling rename_file.
        uint16_t code = drive::valid_names(name)
                            ? drive::rename_file(m_.drive_c, m_.dos.cwd, full_path(listing.path, e.name),
                                                 full_path(listing.path, name))
                            : uint16_t{DOS_E_PATH_NOT_FOUND};
        if (code == 0) {
            ++done;
        } else {
            ++failed;
            // Access denied gets the same message as finding no match at all; other codes go
            // through file_error with the new name.
            emit(code == DOS_E_ACCESS_DENIED ? "Duplicate file name or file not found\r\n"
                                             : file_error(code, name) + "\r\n");
        }
    }
    if (done == 0 && failed == 0) emit("Duplicate file name or file not found\r\n");
    // Success needs at least one rename and no failure; no match at all gives status 1.
    return done > 0 && failed == 0 ? 0 : 1;
}

int Interpreter::del(const std::string& rest) {
    std::string arg;
    if (!one_parameter(rest, arg)) return 1;
    std::string dir_part, pattern;
    drive::Resolved r;
    // A name without wildcards is resolved first: an existing directory falls through to the
    // listing below, anything else is deleted as one file, and a resolve error is reported instead
    // of deleting.
    uint16_t e = has_wildcards(arg) ? 0 : drive::resolve(m_.drive_c, m_.dos.cwd, arg, r);
    if (!has_wildcards(arg) && !(e == 0 && r.exists && r.is_dir)) {
        // One file.
        if (e == 0) e = drive::delete_file(m_.drive_c, m_.dos.cwd, arg);
        if (e) {
            emit(file_error(e, arg) + "\r\n");
            return 1;
        }
        return 0;
    }
    if (r.is_dir) {   // a directory stands for all its files
        dir_part = arg + "\\";
        pattern = "*.*";
    } else {
        split_last_name(arg, dir_part, pattern);
    }
    if (!valid_pattern(pattern) || !drive::valid_names(dir_part)) {
        emit("Invalid filename - " + arg + "\r\n");
        return 1;
    }
    drive::Listing listing;
    if (uint16_t le = drive::list_directory(m_.drive_c, m_.dos.cwd, dir_arg(dir_part), listing)) {
        emit(file_error(le, arg) + "\r\n");
        return 1;
    }
    std::vector<std::string> names;
    for (const drive::DirEntry& entry : listing.entries)
        if (!entry.is_dir && matches(pattern, entry.name)) names.push_back(entry.name);
    // The confirmation comes before the empty check, so *.* in an empty directory still asks; any
    // answer but Y ends with status 0 and nothing deleted.
    if (matches_everything(pattern) &&
        ask("All files in directory will be deleted!\r\nAre you sure (Y/N)?", "YN") != 'Y')
        return 0;
    if (names.empty()) {
        emit("File not found - " + arg + "\r\n");
        return 1;
    }
    int status = 0;
    // A failed deletion is reported and the rest still go ahead; the status is 1 if any of them
    // failed.
    for (const std::string& name : names) {
        if (uint16_t de = drive::delete_file(m_.drive_c, m_.dos.cwd, full_path(listing.path, name))) {
            emit(file_error(de, upper(name)) + "\r\n");
            status = 1;
        }
    }
    return status;
}

int Interpreter::mkdir(const std::string& rest) {
    std::string name;
    if (!one_parameter(rest, name)) return 1;
    if (drive::make_directory(m_.drive_c, m_.dos.cwd, name) != 0) {
        emit("Unable to create directory\r\n");
        return 1;
    }
    return 0;
}

int Interpreter::rmdir(const std::string& rest) {
    std::string name;
    if (!one_parameter(rest, name)) return 1;
    drive::Resolved r;
    if (drive::resolve(m_.drive_c, m_.dos.cwd, name, r) == 0 && r.exists && r.is_dir) {
        // The current directory, or one that holds it.
        std::string target = upper(r.dos_path()), cwd = upper(m_.dos.cwd);
        // The comparison ignores case, and the added backslash keeps siblings apart: with cwd
        // DOS\BIN a target DOS is refused, while target DO against cwd DOS passes because DOS does
        // not start with DO\.
        if (r.root || cwd == target || cwd.rfind(target + "\\", 0) == 0) {
            emit("Attempt to remove current directory - " + name + "\r\n");
            return 1;
        }
    }
    // A name that does not resolve to a directory reaches this call too, so every failure here
    // shares one message.
    if (drive::remove_directory(m_.drive_c, m_.dos.cwd, name) != 0) {
        emit("Invalid path, not directory,\r\nor directory not empty\r\n");
        return 1;
    }
    return 0;
}

}  // namespace sim::command
