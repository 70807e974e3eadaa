// Counts calls of the global operator new made on this thread by the program's own code
// (not by the OpenGL driver or the audio library) while a Scope is alive.  Link
// AllocCounter.cpp into an executable to replace its global operator new.
#pragma once

#include <cstddef>

namespace alloccount {

extern thread_local bool counting;
extern size_t count;

// Counts allocations for the lifetime of the object.
class Scope {
  public:
    Scope() {
        count = 0;
        counting = true;
    }
    ~Scope() { counting = false; }
    size_t allocations() const { return count; }
};

} // namespace alloccount
