#include "host/platform/EglWindowSurface.h"
#include "host/platform/GlxProbe.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <vector>

#ifndef EGL_PLATFORM_X11_KHR
#define EGL_PLATFORM_X11_KHR 0x31D5
#endif

namespace {

std::string EglFailure(const char* what) {
    char code[32];
    std::snprintf(code, sizeof code, " (EGL error 0x%04x)", eglGetError());
    return what + std::string(code);
}

EGLDisplay OpenX11Display(Display* dpy) {
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay) {
        EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_X11_KHR, dpy, nullptr);
        if (d != EGL_NO_DISPLAY)
            return d;
    }
    return eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(dpy));
}

} // namespace

std::unique_ptr<EglWindowSurface> EglWindowSurface::Create(Display* dpy, Window win,
                                                           std::string& error) {
    XWindowAttributes wa{};
    if (!XGetWindowAttributes(dpy, win, &wa)) {
        error = "there is no X window " + std::to_string(win);
        return nullptr;
    }
    auto s = std::unique_ptr<EglWindowSurface>(new EglWindowSurface(dpy, win));
    EGLDisplay d = OpenX11Display(dpy);
    EGLint major = 0, minor = 0;
    if (d == EGL_NO_DISPLAY || !eglInitialize(d, &major, &minor)) {
        error = EglFailure("neither GLX nor EGL can draw on this X display");
        return nullptr;
    }
    s->display_ = d;
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = EglFailure("desktop OpenGL is not available through EGL");
        return nullptr;
    }
    const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE,
                             EGL_OPENGL_BIT,   EGL_DEPTH_SIZE, 16,
                             EGL_NONE};
    EGLint count = 0;
    eglChooseConfig(d, wanted, nullptr, 0, &count);
    std::vector<EGLConfig> configs(static_cast<size_t>(count > 0 ? count : 0));
    if (count > 0)
        eglChooseConfig(d, wanted, configs.data(), count, &count);
    // The surface must use the window's own visual: the window is someone else's.
    const EGLint visual = static_cast<EGLint>(XVisualIDFromVisual(wa.visual));
    EGLConfig config = nullptr;
    for (EGLConfig c : configs) {
        EGLint id = 0;
        if (eglGetConfigAttrib(d, c, EGL_NATIVE_VISUAL_ID, &id) && id == visual) {
            config = c;
            break;
        }
    }
    if (!config) {
        error = "no EGL configuration matches the window's visual";
        return nullptr;
    }
    const EGLint contextAttribs[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                     EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    EGLContext c = eglCreateContext(d, config, EGL_NO_CONTEXT, contextAttribs);
    if (c == EGL_NO_CONTEXT) {
        error = EglFailure("cannot create an OpenGL context through EGL");
        return nullptr;
    }
    s->context_ = c;
    EGLSurface surface =
        eglCreateWindowSurface(d, config, static_cast<EGLNativeWindowType>(win), nullptr);
    if (surface == EGL_NO_SURFACE) {
        error = EglFailure("cannot draw into the window through EGL");
        return nullptr;
    }
    s->surface_ = surface;
    return s;
}

EglWindowSurface::~EglWindowSurface() {
    if (!display_)
        return;
    EGLDisplay d = static_cast<EGLDisplay>(display_);
    eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (surface_)
        eglDestroySurface(d, static_cast<EGLSurface>(surface_));
    if (context_)
        eglDestroyContext(d, static_cast<EGLContext>(context_));
    eglTerminate(d);
}

bool EglWindowSurface::MakeCurrent() {
    return eglMakeCurrent(static_cast<EGLDisplay>(display_), static_cast<EGLSurface>(surface_),
                          static_cast<EGLSurface>(surface_),
                          static_cast<EGLContext>(context_)) == EGL_TRUE;
}

void EglWindowSurface::Present() {
    eglSwapBuffers(static_cast<EGLDisplay>(display_), static_cast<EGLSurface>(surface_));
}

bool EglWindowSurface::SetSwapInterval(int interval) {
    return eglSwapInterval(static_cast<EGLDisplay>(display_), interval) == EGL_TRUE;
}

void EglWindowSurface::Size(int& width, int& height) const {
    XWindowAttributes wa{};
    if (XGetWindowAttributes(dpy_, win_, &wa)) {
        width = wa.width;
        height = wa.height;
    }
}

bool DisplayHasGlx(Display* dpy) {
    int opcode = 0, event = 0, error = 0;
    return XQueryExtension(dpy, "GLX", &opcode, &event, &error) == True;
}

bool DisplayNameHasGlx(const char* name) {
    Display* dpy = XOpenDisplay(name);
    if (!dpy)
        return false;
    const bool has = DisplayHasGlx(dpy);
    XCloseDisplay(dpy);
    return has;
}
