// The city: building boxes from known groups, the inside rule, the sky and the package rules.
#include "HeadlessGL.h"
#include "TempDir.h"
#include "WorldTestData.h"
#include "world/CornerBuffer.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>

using worldtest::BoxSpec;

namespace {

struct City : tgtest::GLTest {
    tgtest::TempDir dir;
    SETTINGS settings;
    ONECITY city;
    void SetUp() override {
        tgtest::GLTest::SetUp();
        snprintf(settings.dataPath, sizeof settings.dataPath, "%s/", dir.path().c_str());
        settings.BGTYPE = 0;
    }
    void TearDown() override {
        city.Cleanup();
        tgtest::GLTest::TearDown();
    }
};

TEST_F(City, BoxesComeFromBuildingGroupsInGroupOrder) {
    const std::vector<BoxSpec> groups = {
        {{-10, 5, -10}, {10, 30, 10}, 1}, // above ground: reaches down to 0
        {{0, 0, 0}, {1, 1, 1}, 0},        // ground, not a building
        {{20, -8, 20}, {30, -2, 40}, 7},  // below ground: reaches up to 0
        {{0, 0, 0}, {1, 1, 1}, 8},        {{0, 0, 0}, {1, 1, 1}, 9},  {{0, 0, 0}, {1, 1, 1}, -1},
        {{-50, 0, 60}, {-40, 90, 80}, 4}, {{0, 0, 0}, {2, 2, 2}, 10}, // the blended pass, last
    };
    ASSERT_TRUE(worldtest::WriteCity(dir.path(), groups));
    ASSERT_TRUE(city.Setup(&settings));
    ASSERT_EQ(city.numBuildings, 3);
    const BUILDING_BOX& a = city.buildings[0];
    EXPECT_TRUE(CompareVectors(a.minCorner, VECTOR3D(-10, 0, -10)));
    EXPECT_TRUE(CompareVectors(a.maxCorner, VECTOR3D(10, 30, 10)));
    EXPECT_TRUE(CompareVectors(a.centre, VECTOR3D(0, 15, 0)));
    const BUILDING_BOX& b = city.buildings[1];
    EXPECT_TRUE(CompareVectors(b.minCorner, VECTOR3D(20, -8, 20)));
    EXPECT_TRUE(CompareVectors(b.maxCorner, VECTOR3D(30, 0, 40)));
    EXPECT_TRUE(CompareVectors(b.centre, VECTOR3D(25, -4, 30)));
    EXPECT_TRUE(CompareVectors(city.buildings[2].maxCorner, VECTOR3D(-40, 90, 80)));

    // Fog background: no sky; ground and the groups of materials 8 and 9 go to the scenery.
    EXPECT_GE(city.scenery.chunkCount(), 3);
    EXPECT_EQ(city.sky.chunkCount(), 0);
    EXPECT_EQ(city.skyTextures, nullptr);
    city.Draw(0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(City, InsideRuleIsStrictWithNoFloor) {
    const BUILDING_BOX b = worldtest::Box({-10, 0, -10}, {10, 30, 10});
    EXPECT_TRUE(InsideBuilding(b, VECTOR3D(0, 29, 0)));
    EXPECT_TRUE(InsideBuilding(b, VECTOR3D(0, -500, 0)));
    EXPECT_FALSE(InsideBuilding(b, VECTOR3D(10, 5, 0)));
    EXPECT_FALSE(InsideBuilding(b, VECTOR3D(0, 5, -10)));
    EXPECT_FALSE(InsideBuilding(b, VECTOR3D(0, 30, 0)));
}

TEST_F(City, NoBuildingGroupsGiveAnEmptyArray) {
    ASSERT_TRUE(worldtest::WriteCity(dir.path(), {{{0, 0, 0}, {1, 1, 1}, 0}}));
    ASSERT_TRUE(city.Setup(&settings));
    EXPECT_EQ(city.numBuildings, 0);
    EXPECT_NE(city.buildings, nullptr);
}

TEST_F(City, NightSkyIsLoadedAndCompiled) {
    settings.BGTYPE = 1;
    ASSERT_TRUE(worldtest::WriteCity(dir.path(), {{{-1, 0, -1}, {1, 5, 1}, 2}}));
    ASSERT_TRUE(worldtest::WriteSky(dir.path()));
    ASSERT_TRUE(city.Setup(&settings));
    EXPECT_GT(city.sky.chunkCount(), 0);
    EXPECT_NE(city.skyTextures, nullptr);
    city.Draw(1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(City, MissingSkyFailsTheNightBackground) {
    settings.BGTYPE = 1;
    ASSERT_TRUE(worldtest::WriteCity(dir.path(), {{{-1, 0, -1}, {1, 5, 1}, 2}}));
    EXPECT_FALSE(city.Setup(&settings));
}

TEST_F(City, PackageWithoutTheBlendedTextureIsRejected) {
    ASSERT_TRUE(worldtest::WriteCity(dir.path(), {{{-1, 0, -1}, {1, 5, 1}, 2}}, 10));
    EXPECT_FALSE(city.Setup(&settings));
}

TEST_F(City, MissingCityFails) {
    EXPECT_FALSE(city.Setup(&settings));
}

TEST_F(City, CleanupTwiceIsHarmless) {
    ASSERT_TRUE(worldtest::WriteCity(dir.path(), {{{-1, 0, -1}, {1, 5, 1}, 2}}));
    ASSERT_TRUE(city.Setup(&settings));
    city.Cleanup();
    EXPECT_EQ(city.model, nullptr);
    EXPECT_EQ(city.buildings, nullptr);
    EXPECT_EQ(city.numBuildings, 0);
    city.Cleanup();
    city.Draw(1); // nothing to draw
}

// The driver must get exactly the corners it got one by one: the sequence is rebuilt from the
// distinct corners and indices, and corners that compare equal as numbers but differ in their
// bytes (a normal of -0 and of +0) stay apart.
TEST(CornerIndexing, RebuildsTheSequenceFromBytewiseDistinctCorners) {
    const Corner a{0, 0, 0, 1, 0, 1, 2, 3};
    const Corner b{0.5f, 1, 0, 1, 0, 4, 2, 3};
    const Corner negativeZero{0, 0, -0.0f, 1, 0, 1, 2, 3}; // equal to a as numbers
    const std::vector<Corner> corners = {a, b, a, negativeZero, b, a};
    std::vector<Corner> distinct;
    std::vector<uint32_t> indices;
    IndexCorners(corners, distinct, indices);
    ASSERT_EQ(distinct.size(), 3u);
    ASSERT_EQ(indices, (std::vector<uint32_t>{0, 1, 0, 2, 1, 0}));
    for (size_t i = 0; i < corners.size(); ++i)
        EXPECT_EQ(std::memcmp(&distinct[indices[i]], &corners[i], sizeof(Corner)), 0) << i;
}

} // namespace
