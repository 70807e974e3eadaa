#include "host/platform/EglContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <cstring>

#ifndef EGL_PLATFORM_SURFACELESS_MESA
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#endif

namespace {

EGLDisplay OpenSurfacelessDisplay() {
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay) {
        EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (d != EGL_NO_DISPLAY)
            return d;
    }
    return EGL_NO_DISPLAY;
}

} // namespace

EglContext::~EglContext() {
    if (!display_)
        return;
    EGLDisplay d = static_cast<EGLDisplay>(display_);
    eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context_)
        eglDestroyContext(d, static_cast<EGLContext>(context_));
    if (surface_)
        eglDestroySurface(d, static_cast<EGLSurface>(surface_));
    eglTerminate(d);
}

bool EglContext::Fail(const std::string& what) {
    char code[32];
    std::snprintf(code, sizeof code, " (EGL error 0x%04x)", eglGetError());
    error_ = what + code;
    return false;
}

bool EglContext::Create(int width, int height) {
    if (display_) {
        error_ = "EGL context already created";
        return false;
    }
    EGLDisplay d = OpenSurfacelessDisplay();
    if (d == EGL_NO_DISPLAY)
        return Fail("no EGL display on the surfaceless Mesa platform");
    display_ = d;
    EGLint major = 0, minor = 0;
    if (!eglInitialize(d, &major, &minor))
        return Fail("eglInitialize failed");

    const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                    EGL_OPENGL_BIT,   EGL_RED_SIZE,    8,
                                    EGL_GREEN_SIZE,   8,               EGL_BLUE_SIZE,
                                    8,                EGL_ALPHA_SIZE,  8,
                                    EGL_DEPTH_SIZE,   24,              EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(d, configAttribs, &config, 1, &count) || count < 1)
        return Fail("no EGL config with a pbuffer, RGBA8 and a depth buffer");

    const EGLint pbufferAttribs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    EGLSurface s = eglCreatePbufferSurface(d, config, pbufferAttribs);
    if (s == EGL_NO_SURFACE)
        return Fail("eglCreatePbufferSurface failed");
    surface_ = s;

    if (!eglBindAPI(EGL_OPENGL_API))
        return Fail("desktop OpenGL is not available through EGL");
    // Compatibility profile: the scene uses the fixed-function pipeline.
    const EGLint contextAttribs[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                     EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    EGLContext c = eglCreateContext(d, config, EGL_NO_CONTEXT, contextAttribs);
    if (c == EGL_NO_CONTEXT)
        return Fail("eglCreateContext failed");
    context_ = c;
    width_ = width;
    height_ = height;
    if (!MakeCurrent())
        return false;
    return true;
}

bool EglContext::MakeCurrent() {
    if (!context_)
        return Fail("no EGL context");
    if (!eglMakeCurrent(static_cast<EGLDisplay>(display_), static_cast<EGLSurface>(surface_),
                        static_cast<EGLSurface>(surface_), static_cast<EGLContext>(context_)))
        return Fail("eglMakeCurrent failed");
    return true;
}
