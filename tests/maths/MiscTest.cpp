#include "scene/Misc.h"

#include "HeadlessGL.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

namespace {

TEST(MiscTest, ClampWrapsByStepsOfHigh) {
    struct Case {
        double value, low, high, expected;
    };
    const Case cases[] = {
        {-30, 0, 360, 330},
        {725, 0, 360, 5},
        {360, 0, 360, 0},
        {0, 0, 360, 0},
        {359.5, 0, 360, 359.5},
        {-720, 0, 360, 0},
        {-1e-9, 0, 360, 360 - 1e-9},
        // The step is high, not high - low: 5 + 20 - 20 and 25 - 20.
        {5, 10, 20, 5},
        {25, 10, 20, 5},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(clamp(c.value, c.low, c.high), c.expected)
            << "clamp(" << c.value << ", " << c.low << ", " << c.high << ")";
}

TEST(MiscTest, BuildersKeepArgumentOrder) {
    const VECTOR3D p = MakePoint(1, 2, 3);
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, 2);
    EXPECT_EQ(p.z, 3);
    const COLOUR c = MakeColour(0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_EQ(c.r, 0.1f);
    EXPECT_EQ(c.g, 0.2f);
    EXPECT_EQ(c.b, 0.3f);
    EXPECT_EQ(c.a, 0.4f);
    static_assert(sizeof(COLOUR) == 4 * sizeof(float), "passable to glColor4fv");
    const point2d q = Make2DPoint(-1, 7);
    EXPECT_EQ(q.x, -1);
    EXPECT_EQ(q.y, 7);
}

TEST(MiscTest, CalcFrameRate) {
    fCount = 0;
    frameRate = 0;
    lastcountTime = 0;
    lastcountFrame = 0;

    fCount = 5;
    CalcFrameRate(0.2); // too early: nothing changes
    EXPECT_EQ(frameRate, 0.0);
    EXPECT_EQ(lastcountTime, 0.0);

    fCount = 10;
    CalcFrameRate(0.5);
    EXPECT_DOUBLE_EQ(frameRate, 20.0);
    EXPECT_EQ(lastcountTime, 0.5);
    EXPECT_EQ(lastcountFrame, 10);

    fCount = 14;
    CalcFrameRate(0.75); // not past lastcountTime + 0.25
    EXPECT_DOUBLE_EQ(frameRate, 20.0);
    EXPECT_EQ(lastcountFrame, 10);

    fCount = 25;
    CalcFrameRate(1.0);
    EXPECT_DOUBLE_EQ(frameRate, 30.0);
    EXPECT_EQ(lastcountFrame, 25);
}

class MiscGLTest : public tgtest::GLTest {};

TEST_F(MiscGLTest, SetupFogSetsLinearGreyFogWithoutEnablingIt) {
    glDisable(GL_FOG);
    SetupFog(123.0f); // the argument is ignored
    GLint mode = 0, hint = 0;
    glGetIntegerv(GL_FOG_MODE, &mode);
    glGetIntegerv(GL_FOG_HINT, &hint);
    EXPECT_EQ(mode, GL_LINEAR);
    EXPECT_EQ(hint, GL_DONT_CARE);
    GLfloat colour[4], start = 0, end = 0;
    glGetFloatv(GL_FOG_COLOR, colour);
    glGetFloatv(GL_FOG_START, &start);
    glGetFloatv(GL_FOG_END, &end);
    EXPECT_FLOAT_EQ(colour[0], 0.1f);
    EXPECT_FLOAT_EQ(colour[1], 0.1f);
    EXPECT_FLOAT_EQ(colour[2], 0.1f);
    EXPECT_FLOAT_EQ(colour[3], 1.0f);
    EXPECT_EQ(start, 50.0f);
    EXPECT_EQ(end, 500.0f);
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(MiscGLTest, InitLightsPutsLightZeroAtTheEye) {
    InitLights();
    struct Param {
        GLenum name;
        GLfloat expected[4];
    };
    const Param params[] = {{GL_AMBIENT, {0, 0, 0, 0}},
                            {GL_DIFFUSE, {1, 1, 1, 1}},
                            {GL_SPECULAR, {0.3f, 0.3f, 0.3f, 1}},
                            {GL_POSITION, {0, 0, 0, 1}}};
    for (const Param& p : params) {
        GLfloat v[4] = {-9, -9, -9, -9};
        glGetLightfv(GL_LIGHT0, p.name, v);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(v[i], p.expected[i]) << "parameter " << p.name << "[" << i << "]";
    }
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glDisable(GL_LIGHT0);
}

} // namespace
