#include "HeadlessGL.h"

#include "host/platform/EglContext.h"

#include <GL/gl.h>

#include <cstdio>
#include <memory>

namespace tgtest {

bool EnsureGL() {
    static std::unique_ptr<EglContext> context;
    static bool tried = false;
    if (!tried) {
        tried = true;
        auto c = std::make_unique<EglContext>();
        if (c->Create(kGLWidth, kGLHeight))
            context = std::move(c);
        else
            std::fprintf(stderr, "headless OpenGL unavailable: %s\n", c->error().c_str());
    }
    return context && context->MakeCurrent();
}

void GLTest::SetUp() {
    ASSERT_TRUE(EnsureGL()) << "no headless OpenGL context";
    while (glGetError() != GL_NO_ERROR) {
    }
    glViewport(0, 0, kGLWidth, kGLHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void GLTest::TearDown() {
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_FOG);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
}

} // namespace tgtest
