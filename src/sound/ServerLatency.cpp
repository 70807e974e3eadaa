/*
 * Sets the latency variable for this object's lifetime when it is unset.
 */
#include "sound/ServerLatency.h"

#include <cstdlib>
#include <string>

namespace {
constexpr const char* kVariable = "PULSE_LATENCY_MSEC";
} // namespace

ScopedServerLatency::ScopedServerLatency(int milliseconds) {
    if (std::getenv(kVariable) != nullptr)
        return; // the user's own choice wins
    // The destructor unsets only what this call added.
    set_ = setenv(kVariable, std::to_string(milliseconds).c_str(), 0) == 0;
}

ScopedServerLatency::~ScopedServerLatency() {
    if (set_)
        unsetenv(kVariable);
}
