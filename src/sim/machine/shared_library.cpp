#include "sim/machine/shared_library.h"

#include <dlfcn.h>

namespace sim {

bool SharedLibrary::open(const char* file, std::string& error) {
    // Every function bound now: a missing one is found here, not halfway through a run.
    handle_ = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = ::dlerror();
        // The loader's own words name the file and the cause.
        error = why ? why : std::string(file) + ": cannot be loaded";
        return false;
    }
    file_ = file;
    return true;
}

void* SharedLibrary::function(const char* name, std::string& error) const {
    if (!handle_) return nullptr;
    ::dlerror();
    void* address = ::dlsym(handle_, name);
    if (!address) error = file_ + " has no function " + name + "; it is not the version this build needs";
    return address;
}

}  // namespace sim
