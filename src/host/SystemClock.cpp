#include "host/ViewPlatform.h"

#include <ctime>

double SystemClock::Monotonic() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double SystemClock::WallSeconds() {
    return static_cast<double>(std::time(nullptr));
}
