// The scene driver on the headless context: set-up, projection, light and fog state, frames,
// clean-up and the failure paths.
#include "scene/SSMain.h"

#include "HeadlessGL.h"
#include "ScenePackage.h"
#include "TempDir.h"
#include "assets/Texture.h"
#include "world/MainClass.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

class SSMainTest : public tgtest::GLTest {
  protected:
    void SetUp() override {
        tgtest::GLTest::SetUp();
        glClearColor(0.1f, 0.1f, 0.1f, 1.0f); // as the view sets it
        settings.WANTSOUND = false;           // no sound files here
        settings.WANTSNOW = false;
    }
    void TearDown() override {
        scene.Cleanup();
        tgtest::GLTest::TearDown();
    }
    bool MakeData(bool withSky = true) {
        return scenetest::WriteScenePackage(dir.path()) &&
               scenetest::WriteWorld(dir.path(), withSky);
    }
    // Every pixel of the frame equals the clear colour: nothing was drawn.
    static bool OnlyClearColour() {
        std::vector<unsigned char> px(tgtest::kGLWidth * tgtest::kGLHeight * 4);
        glReadPixels(0, 0, tgtest::kGLWidth, tgtest::kGLHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                     px.data());
        for (size_t i = 0; i < px.size(); i += 4)
            if (std::abs(px[i] - 26) > 1 || std::abs(px[i + 1] - 26) > 1 ||
                std::abs(px[i + 2] - 26) > 1)
                return false;
        return true;
    }

    tgtest::TempDir dir;
    SETTINGS settings;
    SSMAIN scene;
};

TEST_F(SSMainTest, FrameHasTheSceneProjectionForEachBackground) {
    ASSERT_TRUE(MakeData());
    for (int bg : {0, 1}) {
        scene.Cleanup();
        settings.BGTYPE = bg;
        ASSERT_TRUE(scene.Setup(true, 256, 192, &settings, dir.path().c_str())) << bg;
        scene.Update(1.0 / 35.0);
        scene.Draw();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

        // The preview leaves the perspective in place (no layers replace it).
        double m[16];
        glGetDoublev(GL_PROJECTION_MATRIX, m);
        const double fovy = 2.0 * std::atan(1.0 / m[5]) * 180.0 / M_PI;
        const double near = m[14] / (m[10] - 1.0);
        const double far = m[14] / (m[10] + 1.0);
        EXPECT_NEAR(fovy, 45.0, 1e-4);
        EXPECT_NEAR(m[5] / m[0], 256.0 / 192.0, 1e-5);
        EXPECT_NEAR(near, 1.0, 1e-3);
        EXPECT_NEAR(far, bg == 0 ? 600.0 : 3000.0, bg == 0 ? 0.5 : 5.0);
        EXPECT_EQ(scene.farPlane, bg == 0 ? 600.0f : 3000.0f);
        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW);
        EXPECT_FALSE(glIsEnabled(GL_FOG)) << "the world turns fog off after drawing";
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_FALSE(OnlyClearColour()) << "the world was drawn";
    }
}

TEST_F(SSMainTest, SetupSetsLightFogCullingAndBlending) {
    ASSERT_TRUE(MakeData());
    // Disturb the state so that the values below are the driver's.
    const float junk[4] = {0.7f, 0.7f, 0.7f, 0.7f};
    for (GLenum p : {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR})
        glLightfv(GL_LIGHT0, p, junk);
    glFogf(GL_FOG_START, 1.0f);
    glCullFace(GL_FRONT);
    glBlendFunc(GL_ONE, GL_ONE);

    ASSERT_TRUE(scene.Setup(false, 256, 192, &settings, dir.path().c_str()));

    struct Light {
        GLenum name;
        float value[4];
    };
    const Light lights[] = {{GL_AMBIENT, {0, 0, 0, 0}},
                            {GL_DIFFUSE, {1, 1, 1, 1}},
                            {GL_SPECULAR, {0.3f, 0.3f, 0.3f, 1}},
                            {GL_POSITION, {0, 0, 0, 1}}};
    for (const Light& l : lights) {
        float v[4];
        glGetLightfv(GL_LIGHT0, l.name, v);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(v[i], l.value[i]) << l.name << "[" << i << "]";
    }
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));

    GLint i = 0;
    glGetIntegerv(GL_FOG_MODE, &i);
    EXPECT_EQ(i, GL_LINEAR);
    glGetIntegerv(GL_FOG_HINT, &i);
    EXPECT_EQ(i, GL_DONT_CARE);
    float f[4];
    glGetFloatv(GL_FOG_COLOR, f);
    EXPECT_NEAR(f[0], 0.1f, 1e-6);
    EXPECT_NEAR(f[1], 0.1f, 1e-6);
    EXPECT_NEAR(f[2], 0.1f, 1e-6);
    EXPECT_NEAR(f[3], 1.0f, 1e-6);
    glGetFloatv(GL_FOG_START, f);
    EXPECT_FLOAT_EQ(f[0], 50.0f);
    glGetFloatv(GL_FOG_END, f);
    EXPECT_FLOAT_EQ(f[0], 500.0f);
    EXPECT_FALSE(glIsEnabled(GL_FOG)) << "set-up only sets the fog parameters";

    glGetIntegerv(GL_CULL_FACE_MODE, &i);
    EXPECT_EQ(i, GL_BACK);
    glGetIntegerv(GL_BLEND_SRC, &i);
    EXPECT_EQ(i, GL_SRC_ALPHA);
    glGetIntegerv(GL_BLEND_DST, &i);
    EXPECT_EQ(i, GL_ONE_MINUS_SRC_ALPHA);

    // The world draws its snow with the package's image 6.
    ASSERT_NE(scene.world, nullptr);
    ASSERT_GE(scene.textureCount, 7);
    EXPECT_NE(scene.textures[6].textureId, 0u);
    EXPECT_EQ(scene.world->snowTexture, scene.textures[6].textureId);
    EXPECT_EQ(scene.width, 256);
    EXPECT_EQ(scene.height, 192);
    EXPECT_TRUE(scene.IsReady());
}

TEST_F(SSMainTest, DataPathEndsInExactlyOneSlash) {
    ASSERT_TRUE(MakeData());
    for (const std::string& given : {dir.path(), dir.path() + "/"}) {
        SETTINGS s = settings;
        SSMAIN other;
        EXPECT_TRUE(other.Setup(true, 256, 192, &s, given.c_str())) << given;
        EXPECT_EQ(std::string(s.dataPath), dir.path() + "/");
        other.Cleanup();
    }
}

TEST_F(SSMainTest, MissingPackageFailsCleanly) {
    ASSERT_TRUE(scenetest::WriteWorld(dir.path(), true)); // everything but the scene package
    EXPECT_FALSE(scene.Setup(false, 256, 192, &settings, dir.path().c_str()));
    EXPECT_FALSE(scene.IsReady());
    EXPECT_EQ(std::string(settings.dataPath), dir.path() + "/");

    // The view keeps ticking: frames stay cleared and the layers do not run.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (int i = 0; i < 3; ++i) {
        scene.Update(1.0 / 35.0);
        scene.Draw();
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(OnlyClearColour());
    EXPECT_EQ(scene.titleAlpha, -5.0f);
    EXPECT_EQ(scene.overlayTimer, 130.0f);
    EXPECT_EQ(scene.veilTimer, 100.0f);
    scene.Cleanup();
    scene.Cleanup();
    EXPECT_EQ(scene.world, nullptr);
}

TEST_F(SSMainTest, HalfBuiltWorldIsNeitherSteppedNorDrawn) {
    // The city loads, the sleigh does not: both members exist, the world is not ready.
    ASSERT_TRUE(MakeData());
    ASSERT_EQ(std::remove((dir.path() + "/s.qpk").c_str()), 0);
    EXPECT_FALSE(scene.Setup(false, 256, 192, &settings, dir.path().c_str()));
    ASSERT_NE(scene.world, nullptr);
    EXPECT_NE(scene.world->city, nullptr);
    EXPECT_NE(scene.world->sleigh, nullptr);
    const VECTOR3D cameraBefore = scene.world->camera.pos;

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    scene.Update(0.5);
    scene.Draw();
    EXPECT_TRUE(OnlyClearColour());
    EXPECT_EQ(scene.world->camera.pos.x, cameraBefore.x);
    EXPECT_EQ(scene.world->camera.pos.z, cameraBefore.z);
    EXPECT_EQ(scene.titleAlpha, -5.0f);
}

TEST_F(SSMainTest, PackageWithTooFewImagesIsRefused) {
    ASSERT_TRUE(scenetest::WriteScenePackage(dir.path(), 6)); // no snowflake image
    ASSERT_TRUE(scenetest::WriteWorld(dir.path(), true));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(scene.Setup(false, 256, 192, &settings, dir.path().c_str()));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("quillon.trinketry"), std::string::npos) << err;
    scene.Update(0.1);
    scene.Draw();
    EXPECT_TRUE(OnlyClearColour());
}

TEST_F(SSMainTest, OverlongResourceDirectoryIsRefused) {
    std::strcpy(settings.dataPath, "/previous/");
    for (size_t length : {kDataPathSize - kLongestSceneFileName - 1, size_t(1023), size_t(4000)}) {
        const std::string tooLong = "/" + std::string(length - 1, 'x');
        testing::internal::CaptureStderr();
        EXPECT_FALSE(scene.Setup(false, 256, 192, &settings, tooLong.c_str())) << length;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("too long"), std::string::npos) << err;
        EXPECT_STREQ(settings.dataPath, "/previous/") << "nothing copied";
        EXPECT_EQ(scene.world, nullptr);
    }
    testing::internal::CaptureStderr();
    EXPECT_FALSE(scene.Setup(false, 256, 192, &settings, ""));
    EXPECT_FALSE(scene.Setup(false, 256, 192, &settings, nullptr));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no resource directory"),
              std::string::npos);
    scene.Update(0.1);
    scene.Draw();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SSMainTest, CleanupReleasesEverythingAndTurnsTheSwitchesOff) {
    ASSERT_TRUE(MakeData(false));
    settings.BGTYPE = 0;
    ASSERT_TRUE(scene.Setup(false, 256, 192, &settings, dir.path().c_str()));
    scene.Update(0.1);
    scene.Draw();
    const GLuint banner = scene.textures[1].textureId;
    ASSERT_TRUE(glIsTexture(banner));
    glEnable(GL_FOG);

    scene.Cleanup();
    EXPECT_EQ(scene.world, nullptr);
    EXPECT_EQ(scene.textures, nullptr);
    EXPECT_FALSE(glIsTexture(banner));
    for (GLenum cap : {GL_FOG, GL_LIGHTING, GL_LIGHT0, GL_CULL_FACE})
        EXPECT_FALSE(glIsEnabled(cap)) << cap;
    scene.Cleanup(); // again: nothing left to release
    scene.Update(0.1);
    scene.Draw(); // a cleaned-up scene draws nothing and does not crash
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SSMainTest, SecondSetupReplacesTheWorldAndTheTextures) {
    ASSERT_TRUE(MakeData());
    ASSERT_TRUE(scene.Setup(true, 256, 192, &settings, dir.path().c_str()));
    ASSERT_TRUE(scene.Setup(true, 128, 96, &settings, dir.path().c_str()));
    EXPECT_EQ(scene.width, 128);
    EXPECT_TRUE(scene.IsReady());
    EXPECT_EQ(scene.world->snowTexture, scene.textures[6].textureId);
}

TEST_F(SSMainTest, SetSizeChangesTheAspectOfTheNextFrame) {
    ASSERT_TRUE(MakeData());
    ASSERT_TRUE(scene.Setup(true, 256, 192, &settings, dir.path().c_str()));
    scene.SetSize(200, 100);
    scene.Update(0.1);
    scene.Draw();
    double m[16];
    glGetDoublev(GL_PROJECTION_MATRIX, m);
    EXPECT_NEAR(m[5] / m[0], 2.0, 1e-5);
    scene.SetSize(300, 0); // a collapsed window keeps a finite projection
    scene.Draw();
    glGetDoublev(GL_PROJECTION_MATRIX, m);
    for (double v : m)
        EXPECT_TRUE(std::isfinite(v));
}

} // namespace
