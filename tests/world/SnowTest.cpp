// The snowfall: seeding, the cube's centre, drift against the sleigh, fading, re-birth, the
// re-seed on a new view, the flake-count limits and the drawing.
#include "world/Snow.h"
#include "HeadlessGL.h"
#include "WorldTestData.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

using worldtest::BareWorld;

namespace {

bool IsTenth(float v) {
    return std::fabs(v * 10 - std::round(v * 10)) < 1e-3;
}

void ExpectCubePoint(VECTOR3D p) {
    for (const float c : {p.x, p.y, p.z}) {
        EXPECT_GE(c, -50.0f);
        EXPECT_LE(c, 49.9f + 1e-4f);
    }
}

void ExpectVelocity(VECTOR3D v, float slowest) {
    EXPECT_NE(v.x, 0);
    EXPECT_NE(v.z, 0);
    EXPECT_GE(v.x, -2.0f);
    EXPECT_LE(v.x, 1.9f + 1e-5f);
    EXPECT_LE(v.y, -1.0f);
    EXPECT_GE(v.y, slowest - 1e-5f);
    EXPECT_TRUE(IsTenth(v.x) && IsTenth(v.y) && IsTenth(v.z));
}

struct Snow : ::testing::Test {
    BareWorld w;
    MAINCLASS& world = w.world;
    // One hand-placed flake, for the fading and re-birth rules.
    SNOWFLAKE& OneFlake(VECTOR3D pos, float alpha) {
        world.numFlakes = 1;
        world.flakes = new SNOWFLAKE[1]();
        world.snowVerts = new SNOWVERTEX[4];
        world.numSnowVerts = 4;
        SNOWFLAKE& f = world.flakes[0];
        f.pos = pos;
        f.vel = VECTOR3D(1e-9f, -1e-9f, 1e-9f); // too slow to move a flake at 50
        f.speedFactor = 1;
        f.alpha = alpha;
        return f;
    }
};

TEST_F(Snow, SeedingFillsTheCubeFullyOpaque) {
    world.numFlakes = 2000;
    srand(3);
    ASSERT_TRUE(world.SetupSnow());
    EXPECT_EQ(world.numSnowVerts, 8000);
    for (int i = 0; i < world.numFlakes; ++i) {
        const SNOWFLAKE& f = world.flakes[i];
        ASSERT_EQ(f.alpha, 1.0f);
        ASSERT_EQ(f.speedFactor, 1.0f);
        ExpectCubePoint(f.pos);
        EXPECT_EQ(f.pos.y, std::floor(f.pos.y));
        ExpectVelocity(f.vel, -5.9f);
    }
}

TEST_F(Snow, SnowOffAllocatesNothingAndDoesNothing) {
    w.settings.WANTSNOW = false;
    world.numFlakes = 100;
    ASSERT_TRUE(world.SetupSnow());
    EXPECT_EQ(world.flakes, nullptr);
    EXPECT_EQ(world.snowVerts, nullptr);
    world.MoveSnow(0.1);
    world.DrawSnow(); // no arrays, no OpenGL call
    EXPECT_TRUE(CompareVectors(world.snowCentre, VECTOR3D()));
}

TEST_F(Snow, ZeroFlakesGiveEmptyArrays) {
    world.numFlakes = 0;
    ASSERT_TRUE(world.SetupSnow());
    EXPECT_NE(world.flakes, nullptr);
    EXPECT_EQ(world.numSnowVerts, 0);
    world.MoveSnow(0.1);
}

TEST_F(Snow, FlakeCountIsHeldWithinLimits) {
    struct Case {
        int64_t stored;
        int32_t used;
    };
    for (const Case c :
         {Case{-5, 0}, Case{0, 0}, Case{3000, 3000}, Case{100000, 100000}, Case{100001, 100000},
          Case{int64_t{1} << 40, 100000}, Case{(int64_t{1} << 32) + 7, 100000}}) {
        SETTINGS s;
        s.NUM_SNOW = c.stored;
        snprintf(s.dataPath, sizeof s.dataPath, "/nonexistent/");
        MAINCLASS m;
        EXPECT_FALSE(m.Setup(&s, true)); // no city there; the count is set first
        EXPECT_EQ(m.numFlakes, c.used) << c.stored;
    }
}

TEST_F(Snow, CubeCentreFollowsTheViewKind) {
    world.numFlakes = 10;
    ASSERT_TRUE(world.SetupSnow());
    world.camera.pos = VECTOR3D(1, 2, 3);
    world.camera.target = VECTOR3D(4, 5, 6);
    for (int mode = 0; mode < 5; ++mode) {
        world.camera.mode = mode;
        world.MoveSnow(0.01);
        EXPECT_TRUE(
            CompareVectors(world.snowCentre, mode > 2 ? world.camera.pos : world.camera.target));
    }
}

TEST_F(Snow, FlakesDriftAgainstTheSleighOnlyInTheFollowingViews) {
    w.sleigh().speed = 40;
    w.sleigh().dir = VECTOR3D(0, 0, 1);
    for (const int mode : {0, 2, 3, 4}) {
        world.camera.mode = mode;
        delete[] world.flakes;
        delete[] world.snowVerts;
        SNOWFLAKE& f = OneFlake(VECTOR3D(0, 0, 10), 1);
        world.MoveSnow(0.1);
        EXPECT_NEAR(f.pos.z, mode <= 2 ? 6 : 10, 1e-4) << mode;
    }
}

TEST_F(Snow, FadingInAndOut) {
    SNOWFLAKE& f = OneFlake(VECTOR3D(0, 0, 0), 0);
    world.MoveSnow(0.1);
    EXPECT_NEAR(f.alpha, 0.5f, 1e-6);
    world.MoveSnow(0.15);
    EXPECT_NEAR(f.alpha, 1.25f, 1e-6); // one step may carry it above 1
    world.MoveSnow(0.1);
    EXPECT_EQ(f.alpha, 1.0f);
}

TEST_F(Snow, AFlakeOnAFaceFadesOutButIsNotReborn) {
    world.camera.mode = kStreetView;
    SNOWFLAKE& f = OneFlake(VECTOR3D(50, 0, 0), 1);
    for (int i = 0; i < 4; ++i)
        world.MoveSnow(0.1);
    EXPECT_EQ(f.pos.x, 50);
    EXPECT_NEAR(f.alpha, -1.0f, 1e-5);
}

TEST_F(Snow, AFadedFlakeBeyondTheCubeIsRebornAheadOfTheSleigh) {
    world.camera.mode = kStreetView;
    w.sleigh().speed = 40;
    w.sleigh().dir = VECTOR3D(0, 0, 1);
    SNOWFLAKE& f = OneFlake(VECTOR3D(0, -50.5f, 0), 0.1f);
    f.speedFactor = 3;
    world.MoveSnow(0.1);
    EXPECT_EQ(f.alpha, 0.0f);
    EXPECT_EQ(f.speedFactor, 1.0f);
    EXPECT_GE(f.pos.z, -10.0f); // a cube point moved by one second of the sleigh's travel
    EXPECT_LE(f.pos.z, 89.9f + 1e-4f);
    ExpectVelocity(f.vel, -10.9f);
}

TEST_F(Snow, ANewViewReseedsEveryFlakeOpaqueAndUnmoved) {
    world.numFlakes = 500;
    ASSERT_TRUE(world.SetupSnow());
    for (int i = 0; i < 500; ++i)
        world.flakes[i].alpha = 0.3f;
    world.camera.modeChanged = true;
    world.MoveSnow(1.0);
    for (int i = 0; i < 500; ++i) {
        const SNOWFLAKE& f = world.flakes[i];
        ASSERT_EQ(f.alpha, 1.0f);
        ExpectCubePoint(f.pos);
        ExpectVelocity(f.vel, -10.9f);
    }
}

TEST_F(Snow, FlakesStayFiniteOverLongSteps) {
    world.numFlakes = 300;
    ASSERT_TRUE(world.SetupSnow());
    w.sleigh().speed = 40;
    for (int i = 0; i < 2000; ++i) {
        world.camera.mode = (i / 100) % 5;
        world.MoveSnow(i % 2 ? 2.0 : 0.5);
    }
    for (int i = 0; i < 300; ++i) {
        const SNOWFLAKE& f = world.flakes[i];
        ASSERT_TRUE(std::isfinite(f.pos.x) && std::isfinite(f.pos.y) && std::isfinite(f.pos.z) &&
                    std::isfinite(f.alpha) && std::isfinite(f.speedFactor));
    }
}

struct SnowDraw : tgtest::GLTest {};

TEST_F(SnowDraw, NoFlakesDrawNothingWithoutError) {
    BareWorld w;
    w.world.numFlakes = 0;
    ASSERT_TRUE(w.world.SetupSnow());
    w.world.DrawSnow();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SnowDraw, VisibleFlakesAreDrawnAsLightSquaresAndStateIsRestored) {
    BareWorld w;
    MAINCLASS& world = w.world;
    world.numFlakes = 400;
    ASSERT_TRUE(world.SetupSnow());
    for (int i = 0; i < 400; ++i)
        world.flakes[i].alpha = i % 2 ? 1.0f : 0.0f; // every other flake invisible
    world.flakes[1].pos = VECTOR3D(1, 2, 3);         // the first visible one in the view
    world.camera.pos = VECTOR3D(0, 0, 60);
    world.camera.target = VECTOR3D(0, 0, 0);
    world.snowCentre = VECTOR3D(0, 0, 0);

    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45, 256.0 / 192.0, 1, 600);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0, 0, 60, 0, 0, 0, 0, 1, 0);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    world.DrawSnow();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    std::vector<unsigned char> px(tgtest::kGLWidth * tgtest::kGLHeight * 4);
    glReadPixels(0, 0, tgtest::kGLWidth, tgtest::kGLHeight, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    int lit = 0;
    for (size_t i = 0; i < px.size(); i += 4)
        lit += px[i] > 128 && px[i + 1] > 128 && px[i + 2] > 128;
    EXPECT_GT(lit, 50);

    // The invisible flakes were skipped: the array holds only the visible ones' quads.
    const VECTOR3D first = world.flakes[1].pos;
    EXPECT_NEAR(world.snowVerts[0].x + world.snowVerts[2].x, 2 * first.x, 1e-3);
    EXPECT_EQ(world.snowVerts[0].a, 1.0f);

    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLboolean depthWrites = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_TRUE(depthWrites);
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
}

// Flakes wholly outside the view volume are not sent, and the picture is the one of sending
// every visible flake: here drawn corner by corner as DrawSnow places them.
TEST_F(SnowDraw, FlakesOutsideTheViewAreLeftOutWithTheSamePicture) {
    BareWorld w;
    MAINCLASS& world = w.world;
    world.numFlakes = 2000;
    ASSERT_TRUE(world.SetupSnow());
    for (int i = 0; i < world.numFlakes; ++i)
        world.flakes[i].alpha = (i % 5) * 0.25f; // some invisible, the rest in four strengths
    world.camera.pos = VECTOR3D(3, 20, 5);       // inside the cube: flakes on every side
    world.camera.target = VECTOR3D(40, 0, -30);
    world.snowCentre = VECTOR3D(0, 10, 0);
    auto prepare = [] {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_TEXTURE_2D);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(45, 256.0 / 192.0, 1, 600);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(3, 20, 5, 40, 0, -30, 0, 1, 0);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    };
    auto pixels = [] {
        std::vector<unsigned char> px(tgtest::kGLWidth * tgtest::kGLHeight * 4);
        glReadPixels(0, 0, tgtest::kGLWidth, tgtest::kGLHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                     px.data());
        return px;
    };

    prepare();
    glEnable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glDepthMask(GL_FALSE);
    const MATRIX m = MatrixAngleBetweenVectors(world.camera.target, world.camera.pos);
    const VECTOR3D corners[4] = {
        MatrixRotatePoint(m, VECTOR3D(-0.2f, -0.2f, 0)),
        MatrixRotatePoint(m, VECTOR3D(-0.2f, 0.2f, 0)),
        MatrixRotatePoint(m, VECTOR3D(0.2f, 0.2f, 0)),
        MatrixRotatePoint(m, VECTOR3D(0.2f, -0.2f, 0)),
    };
    const float st[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    int shown = 0;
    glBegin(GL_QUADS);
    for (int i = 0; i < world.numFlakes; ++i) {
        const SNOWFLAKE& f = world.flakes[i];
        if (!(f.alpha > 0))
            continue;
        ++shown;
        for (int k = 0; k < 4; ++k) {
            const VECTOR3D c = corners[k];
            glColor4f(1, 1, 1, f.alpha);
            glTexCoord2f(st[k][0], st[k][1]);
            glVertex3f((c.x + f.pos.x) + world.snowCentre.x, (c.y + f.pos.y) + world.snowCentre.y,
                       (c.z + f.pos.z) + world.snowCentre.z);
        }
    }
    glEnd();
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    const std::vector<unsigned char> every = pixels();

    prepare();
    world.DrawSnow();
    const std::vector<unsigned char> drawn = pixels();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    EXPECT_GT(world.snowQuadsDrawn, 100);
    EXPECT_LT(world.snowQuadsDrawn, shown / 2) << "most of the cube lies outside the view";
    size_t differing = 0, lit = 0;
    for (size_t i = 0; i < every.size(); i += 4) {
        differing +=
            every[i] != drawn[i] || every[i + 1] != drawn[i + 1] || every[i + 2] != drawn[i + 2];
        lit += every[i] > 0;
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_GT(lit, 500u);
}

} // namespace
