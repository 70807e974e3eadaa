// The city draws the sky's chunks no building stands in front of (with no depth test), its
// visible blocks of buildings nearest first, then the visible chunks of its other opaque groups
// (material by material, each in its stored order), the rest of the sky, and its blended pass
// last, so that the sky is not shaded where buildings hide it and what the view
// cannot see (of the city and of the sky, whether out of view, behind the ground or behind
// buildings) is not drawn.  The picture must be the one of the plain
// order (sky, then every opaque group in material order, then the blended pass) from every eye
// point, with either background.
#include "HeadlessGL.h"
#include "TempDir.h"
#include "WorldTestData.h"
#include "assets/ModelPackage.h"
#include "assets/Texture.h"
#include "model/MilkshapeModel.h"
#include "scene/Misc.h"
#include "world/GroundCover.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

struct CityOrder : tgtest::GLTest {
    tgtest::TempDir dir;
    SETTINGS settings;
    ONECITY city;
    MS3D model;    // the city model as the file holds it (the city lets its own go)
    MS3D skyModel; // the night sky's, drawn whole and first in the plain order
    Texture* ownTextures = nullptr; // its package's textures, which the plain order needs none of
    void TearDown() override {
        delete[] ownTextures;
        city.Cleanup();
        tgtest::GLTest::TearDown();
    }
    // The scene's state at the world's drawing, looking from eye to target.
    void Prepare(VECTOR3D eye, VECTOR3D target) {
        glViewport(0, 0, tgtest::kGLWidth, tgtest::kGLHeight);
        glClearColor(0.1f, 0.1f, 0.1f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_COLOR_MATERIAL);
        glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(1, 1, 1, 1);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(45.0, double(tgtest::kGLWidth) / tgtest::kGLHeight, 1.0, 3000.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        InitLights();
        SetupFog(0.0f);
        if (settings.BGTYPE == 0)
            glEnable(GL_FOG); // as the world draws the fog background
        else
            glDisable(GL_FOG);
        gluLookAt(eye.x, eye.y, eye.z, target.x, target.y, target.z, 0, 1, 0);
    }
    // Every opaque group in material order, each material binding its texture.
    void DrawPlainOpaqueCity() {
        for (int m = 0; m < model.numMaterials; ++m) {
            if (m == model.groups[model.numGroups - 1].materialIndex)
                continue; // the blended pass
            glBindTexture(GL_TEXTURE_2D, m < city.textureCount ? city.textures[m].textureId : 0);
            for (int g = 0; g < model.numGroups; ++g)
                if (model.groups[g].materialIndex == m)
                    model.DrawGroup(g);
        }
    }
    // The last group, blended over what is drawn, with the blended material's texture.
    void DrawPlainBlendedPass() {
        glBindTexture(GL_TEXTURE_2D, city.textures[10].textureId);
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        model.DrawGroup(model.numGroups - 1);
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }
    std::vector<unsigned char> Pixels() {
        std::vector<unsigned char> p(size_t(tgtest::kGLWidth) * tgtest::kGLHeight * 4);
        glFinish();
        glReadPixels(0, 0, tgtest::kGLWidth, tgtest::kGLHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                     p.data());
        return p;
    }
};

struct CityOrderBackground : CityOrder, testing::WithParamInterface<int> {};

TEST_P(CityOrderBackground, GivesThePlainOrdersPicture) {
    settings.BGTYPE = GetParam();
    std::string data = TG_BAKED_DATA_DIR;
    const bool baked = Exists(data + "/c.qpk") && Exists(data + "/b1.qpk");
    if (!baked) {
        data = dir.path();
        std::vector<worldtest::BoxSpec> groups;
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 5; ++j)
                groups.push_back({{-100.0f + i * 40, 0, -100.0f + j * 40},
                                  {-80.0f + i * 40, 20.0f + 10 * ((i + j) % 4), -80.0f + j * 40},
                                  1 + (i + j) % 7});
        groups.push_back({{-200, 0, -200}, {200, 0.1f, 200}, 0});
        groups.push_back({{-30, 0, -30}, {30, 60, 30}, 10}); // the blended pass, last
        ASSERT_TRUE(worldtest::WriteCity(data, groups));
        ASSERT_TRUE(worldtest::WriteSky(data));
    }
    snprintf(settings.dataPath, sizeof settings.dataPath, "%s/", data.c_str());
    ASSERT_TRUE(city.Setup(&settings));
    ASSERT_EQ(city.model, nullptr) << "the city keeps its model after set-up";
    int ownCount = 0;
    ASSERT_TRUE(LoadModel((data + "/c.qpk").c_str(), &model, &ownTextures, &ownCount));
    if (settings.BGTYPE != 0) {
        Texture* skyTextures = nullptr;
        int skyCount = 0;
        ASSERT_TRUE(LoadModel((data + "/b1.qpk").c_str(), &skyModel, &skyTextures, &skyCount));
        delete[] skyTextures; // the plain order binds the city's own sky textures
        skyModel.Scale(500.0f);
    }
    ASSERT_GT(city.glow.chunkCount(), 0);

    const VECTOR3D views[][2] = {
        {VECTOR3D(0, 150, -300), VECTOR3D(0, 0, 0)},     // over the city
        {VECTOR3D(-50, 8, -50), VECTOR3D(100, 30, 100)}, // in the streets
        {VECTOR3D(0, 40, 0), VECTOR3D(0, 300, 10)},      // up at the sky
        {VECTOR3D(300, 60, 300), VECTOR3D(0, 20, 0)},
        {VECTOR3D(20, 30, 150), VECTOR3D(-40, 25, -250)},    // along a street, towers both sides
        {VECTOR3D(-380, 90, 10), VECTOR3D(400, 0, -20)},     // across the whole city
        {VECTOR3D(-5, 2, 3), VECTOR3D(60, 0.5f, 45)},        // low over the streets' ground
        {VECTOR3D(420, 120, -410), VECTOR3D(900, 20, -900)}, // from the edge, out of town
        {VECTOR3D(10, 260, 20), VECTOR3D(12, 0, 25)},        // straight down
    };
    int partViews = 0;      // views that leave some of the scenery out
    int partSkyViews = 0;   // and some of the sky
    int groundHidesSky = 0; // views where the ground is known to hide some of the sky in view
    int wallsHide = 0;      // views where buildings are known to hide blocks or scenery in view
    int skySplit = 0;       // views with sky both before the buildings and after them
    for (const auto& v : views) {
        SCOPED_TRACE(testing::Message() << "eye " << v[0].x << "," << v[0].y << "," << v[0].z);
        Prepare(v[0], v[1]);
        const int met = city.scenery.Draw();
        partViews += met > 0 && met < city.scenery.chunkCount();
        BeginOcclusionFromGL(city.occlusion);
        const int blocksInView = city.blocks.Draw();
        wallsHide += city.blocks.Draw(&city.occlusion) < blocksInView ||
                     city.scenery.Draw(SceneryChunks::kNothingHidden, &city.occlusion) < met;
        const int open = city.sky.Draw(SceneryChunks::kNothingHidden, &city.occlusion,
                                       SceneryChunks::Among::kOpen);
        const int walled = city.sky.Draw(SceneryChunks::kNothingHidden, &city.occlusion,
                                         SceneryChunks::Among::kWalled);
        EXPECT_EQ(open + walled, city.sky.Draw(SceneryChunks::kNothingHidden, &city.occlusion));
        skySplit += open > 0 && walled > 0;
        const int skyMet = city.sky.Draw();
        partSkyViews += skyMet > 0 && skyMet < city.sky.chunkCount();
        VECTOR3D eye;
        ASSERT_TRUE(CurrentEye(&eye));
        EXPECT_NEAR(eye.x, v[0].x, 1e-3f);
        EXPECT_NEAR(eye.y, v[0].y, 1e-3f);
        EXPECT_NEAR(eye.z, v[0].z, 1e-3f);
        groundHidesSky +=
            city.sky.Draw(SkyHiddenBelow(eye, city.groundRadius, city.skyRadius)) < skyMet;

        Prepare(v[0], v[1]);
        if (settings.BGTYPE != 0) {
            glDisable(GL_LIGHTING);
            skyModel.Render(city.skyTextures);
            glEnable(GL_LIGHTING);
        }
        DrawPlainOpaqueCity();
        DrawPlainBlendedPass();
        const std::vector<unsigned char> plain = Pixels();

        Prepare(v[0], v[1]);
        city.Draw(settings.BGTYPE);
        const std::vector<unsigned char> drawn = Pixels();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

        size_t differing = 0;
        std::set<unsigned> colours;
        for (size_t i = 0; i < plain.size(); i += 4) {
            if (plain[i] != drawn[i] || plain[i + 1] != drawn[i + 1] ||
                plain[i + 2] != drawn[i + 2])
                ++differing;
            colours.insert(plain[i] << 16 | plain[i + 1] << 8 | plain[i + 2]);
        }
        EXPECT_EQ(differing, 0u);
        EXPECT_GT(colours.size(), 20u) << "the view shows almost nothing";
    }
    EXPECT_GE(partViews, 3);
    if (settings.BGTYPE != 0) {
        EXPECT_GE(partSkyViews, 3);
        if (baked) {
            EXPECT_GE(groundHidesSky, 3);
            EXPECT_GE(skySplit, 2);
        }
    }
    if (baked) {
        EXPECT_GE(wallsHide, 3);
    }
}

INSTANTIATE_TEST_SUITE_P(FogAndSky, CityOrderBackground, testing::Values(0, 1));

} // namespace
