// Hands memory the process has freed back to the system.  The software rasteriser keeps the
// geometry of each frame it bins on the heap until it reuses the frame's slot; a view full of
// snow can take tens of MiB for a few frames, and without this the heap would hold on to the
// high-water mark for the rest of a run that lasts hours.  Costs a walk of the free lists, so
// the view calls it once a minute.
#pragma once

#if defined(__GLIBC__)
#include <malloc.h>
#endif

inline void ReturnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
