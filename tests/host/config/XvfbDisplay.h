// Gives GTK tests a display of their own: starts a private Xvfb server (it picks a free
// display number and reports it), points DISPLAY at it, and stops it at the end of the run.
// Nothing here uses the desktop the tests happen to be started from.
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>

namespace tgtest {

class XvfbDisplay : public ::testing::Environment {
  public:
    void SetUp() override;
    void TearDown() override;

  private:
    pid_t pid_ = -1;
};

} // namespace tgtest
