// The view's drawing surface for headless runs: an EGL pbuffer.  Present waits for the picture
// (a pbuffer has no swap), so it can be read back or timed right after.
#pragma once

#include "host/ViewPlatform.h"
#include "host/platform/EglContext.h"

#include <GL/gl.h>

class PbufferSurface final : public ViewSurface {
  public:
    explicit PbufferSurface(EglContext& egl) : egl_(egl) {}
    bool MakeCurrent() override { return egl_.MakeCurrent(); }
    void Present() override { glFinish(); }
    bool SetSwapInterval(int) override { return true; }
    void Size(int& w, int& h) const override {
        w = egl_.width();
        h = egl_.height();
    }

  private:
    EglContext& egl_;
};
