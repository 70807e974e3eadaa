// Headless OpenGL through EGL on Mesa's surfaceless platform: no X server, no GPU needed
// (llvmpipe renders).  Used by the headless renderer of the host and by every GL test.
//
// Create() may be called once per object; it returns false with a reason in error() when EGL
// or the surfaceless platform is missing.  The context is a desktop OpenGL compatibility
// context (fixed-function pipeline available) with a pbuffer of the requested size that is
// made current on success.  The destructor releases the context, the surface and the display.
#pragma once

#include <string>

class EglContext {
  public:
    EglContext() = default;
    ~EglContext();
    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;

    bool Create(int width, int height);
    bool MakeCurrent();
    int width() const { return width_; }
    int height() const { return height_; }
    const std::string& error() const { return error_; }

  private:
    bool Fail(const std::string& what);

    void* display_ = nullptr; // EGLDisplay
    void* surface_ = nullptr; // EGLSurface
    void* context_ = nullptr; // EGLContext
    int width_ = 0;
    int height_ = 0;
    std::string error_;
};
