// Shared libraries that only some runs need, opened when first needed: a run that never uses one
// does not pay for loading and relocating it at every start.
#pragma once

#include <string>

namespace sim {

class SharedLibrary {
public:
    // Opens the library by its file name with the ABI version (libfoo.so.3), as the dynamic linker
    // finds it; on failure, error says why and nothing stays open.
    bool open(const char* file, std::string& error);
    // The address of a function of the library; null, with error saying so, when it has none such.
    void* function(const char* name, std::string& error) const;

    // Fills `slot` (a pointer to a function of the library's header) with the function of that
    // name; false, with error set, when the library lacks it.
    template <typename Function>
    bool bind(Function*& slot, const char* name, std::string& error) const {
        slot = reinterpret_cast<Function*>(function(name, error));
        return slot != nullptr;
    }

private:
    void* handle_ = nullptr;   // never closed: the functions stay in use until the process ends
    std::string file_;
};

}  // namespace sim
