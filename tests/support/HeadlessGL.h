// The one headless OpenGL context that every GL test shares (EGL pbuffer on Mesa llvmpipe).
#pragma once

#include <gtest/gtest.h>

namespace tgtest {

constexpr int kGLWidth = 256;
constexpr int kGLHeight = 192;

// Creates the shared context on first use and makes it current; false (with the reason
// printed) when no headless OpenGL is available.
bool EnsureGL();

// Base fixture for GL tests: fails the test when there is no context, and resets the state
// that tests commonly change so that tests do not leak into each other.
class GLTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
};

} // namespace tgtest
