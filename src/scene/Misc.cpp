#include "scene/Misc.h"

#include <GL/gl.h>

int fCount = 0;
double frameRate = 0.0;
double lastcountTime = 0.0;
int lastcountFrame = 0;

COLOUR MakeColour(float r, float g, float b, float a) {
    return COLOUR{r, g, b, a};
}

point2d Make2DPoint(float x, float y) {
    return point2d{x, y};
}

void CalcFrameRate(double now) {
    if (now < 0.25)
        return;
    if (now > lastcountTime + 0.25) {
        frameRate = (fCount - lastcountFrame) / (now - lastcountTime);
        lastcountTime = now;
        lastcountFrame = fCount;
    }
}

void SetupFog(float /*unused*/) {
    // Same grey as the clear colour, so distant geometry fades into the background.
    const GLfloat colour[4] = {0.1f, 0.1f, 0.1f, 1.0f};
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogfv(GL_FOG_COLOR, colour);
    glHint(GL_FOG_HINT, GL_DONT_CARE);
    glFogf(GL_FOG_START, 50.0f);
    glFogf(GL_FOG_END, 500.0f);
}

void InitLights() {
    const GLfloat ambient[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const GLfloat diffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const GLfloat specular[4] = {0.3f, 0.3f, 0.3f, 1.0f};
    const GLfloat position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
}
