// Counts calls of the global operator new made on this thread by the program's own code
// (not by the OpenGL driver or the audio library) while a Scope is alive.  Link
// AllocCounter.cpp into an executable to replace its global operator new.
#pragma once

#include <cstddef>

namespace alloccount {

extern size_t count;

// Reset the count and start, or stop, counting on this thread.  Out of line: GCC's null check
// of an extern thread_local reached through its wrapper misfires under UBSan.
void StartCounting();
void StopCounting();

// Counts allocations for the lifetime of the object.
class Scope {
  public:
    Scope() { StartCounting(); }
    ~Scope() { StopCounting(); }
    size_t allocations() const { return count; }
};

} // namespace alloccount
