/*
 * Loads FluidSynth at run time with dlopen and fills a FluidLibrary with one pointer for each
 * function named in TG_FLUID_FUNCTIONS. Fluid opens it on the first call only, then hands out the
 * same table, or null with the stored reason, on every later call.
 */
#include "host/FluidLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace {

struct Opened {
    FluidLibrary library;
    bool ok = false;
    std::string error;
};

Opened Open() {
    Opened o;
    // The soname the headers were built against (TG_FLUIDSYNTH_SONAME, from the build).
    void* handle = dlopen(TG_FLUIDSYNTH_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // Read at once, since a later dl call would replace the message.
        const char* why = dlerror();
        o.error = std::string("FluidSynth (" TG_FLUIDSYNTH_SONAME ", package libfluidsynth3) "
                              "cannot be loaded: ") +
                  (why ? why : "unknown error");
        return o;
    }
// A missing function closes the library and returns with ok false, so a table is only handed out
// complete.
#define TG_FLUID_RESOLVE(name)                                                                     \
    o.library.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));                    \
    if (!o.library.name) {                                                                         \
        o.error = "FluidSynth (" TG_FLUIDSYNTH_SONAME ") lacks " #name;                            \
        dlclose(handle);                                                                           \
        return o;                                                                                  \
    }
    TG_FLUID_FUNCTIONS(TG_FLUID_RESOLVE)
#undef TG_FLUID_RESOLVE
    // Kept open: players and drivers run on FluidSynth's threads until the process ends.
    o.ok = true;
    return o;
}

} // namespace

const FluidLibrary* Fluid(std::string* error) {
    static std::once_flag once;
    static Opened opened;
    // call_once makes concurrent first callers wait for a single Open; a failure is kept and never
    // retried.
    std::call_once(once, [] { opened = Open(); });
    // Copied on each call, and empty when loading worked.
    if (error)
        *error = opened.error;
    return opened.ok ? &opened.library : nullptr;
}
