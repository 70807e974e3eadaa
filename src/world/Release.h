// Releasing what the world's objects own through plain pointers.  Internal to the world.
#pragma once

namespace world {

// Deletes an owned object and clears the pointer, so that a second clean-up does nothing.
template <typename T> void DeleteAndClear(T*& owned) {
    delete owned;
    owned = nullptr;
}

// The same for an owned array made with new[].
template <typename T> void DeleteArrayAndClear(T*& owned) {
    delete[] owned;
    owned = nullptr;
}

} // namespace world
