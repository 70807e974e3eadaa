// The baked model packages load with the scene's own loaders and keep the layout the world
// relies on: city materials and the blended last group, the sky inside the far plane, the
// sleigh team's groups, skeleton and seamless gallop.
#include "BakedData.h"
#include "HeadlessGL.h"

#include "assets/ResFile.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

using baketest::DataFile;
using baketest::Package;

namespace {

class BakedModels : public tgtest::GLTest {};

TEST(BakedArchives, EveryArchiveOpensWithTheReader) {
    for (const char* name : {"c.qpk", "b1.qpk", "s.qpk", "quillon.trinketry"}) {
        RESFILE archive;
        ASSERT_TRUE(archive.Open(DataFile(name).c_str())) << name << " (build tinselgrove-data)";
        EXPECT_GE(archive.header.lumpCount, 2u) << name;
        for (uint32_t i = 0; i < archive.header.lumpCount; ++i)
            EXPECT_TRUE(archive.SeekLump(int(i))) << name << " lump " << i;
    }
}

// Every texture of a package is built; every group names a texture that exists.
void ExpectFullyBuilt(const Package& p, const char* name) {
    ASSERT_TRUE(p.loaded) << name;
    for (int i = 0; i < p.count; ++i)
        EXPECT_NE(p.textures[i].textureId, 0u) << name << " texture " << i;
    for (int g = 0; g < p.model->numGroups; ++g) {
        EXPECT_GE(p.model->groups[g].materialIndex, 0) << name << " group " << g;
        EXPECT_LT(p.model->groups[g].materialIndex, p.count) << name << " group " << g;
    }
}

struct Extent {
    VECTOR3D lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    void Add(const VECTOR3D& p) {
        lo = VECTOR3D(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = VECTOR3D(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
};

Extent GroupExtent(const MS3D& m, int g) {
    Extent e;
    const MS3D_GROUP& group = m.groups[g];
    for (int k = 0; k < group.numTriangles; ++k)
        for (uint16_t v : m.triangles[group.triangleIndices[k]].vertexIndices)
            e.Add(m.vertices[v].position);
    return e;
}

TEST_F(BakedModels, CityHasBuildingsFacadesAndTheBlendedPassLast) {
    Package city("c.qpk");
    ExpectFullyBuilt(city, "c.qpk");
    const MS3D& m = *city.model;
    EXPECT_GE(city.count, 11);
    EXPECT_LE(m.numMaterials, city.count);
    ASSERT_GT(m.numGroups, 0);
    EXPECT_EQ(m.groups[m.numGroups - 1].materialIndex, 10) << "the blended pass is the last group";

    int buildings = 0;
    std::set<int> facades;
    for (int g = 0; g < m.numGroups; ++g) {
        int mat = m.groups[g].materialIndex;
        if (mat < 1 || mat > 7)
            continue;
        ++buildings;
        facades.insert(mat);
        Extent e = GroupExtent(m, g);
        EXPECT_GE(e.hi.y, 19.9f) << "building group " << g;
        EXPECT_LE(e.hi.y, 140.0f) << "building group " << g; // antennas on the tallest
        EXPECT_GE(e.lo.y, -0.01f) << "building group " << g;
        for (float c : {e.lo.x, e.hi.x, e.lo.z, e.hi.z})
            EXPECT_LE(std::fabs(c), 420.0f) << "building group " << g;
    }
    EXPECT_GE(buildings, 200);
    EXPECT_LE(buildings, 600);
    EXPECT_EQ(facades.size(), 7u) << "every facade material is used";
}

// The world knows the solids of the city only by the buildings' boxes (their groups'
// extents down to the ground): whatever is drawn solid must lie inside one, or the sleigh and
// the camera pass through it.  Only street furniture (trees, lamps) stands outside every box,
// and it must stay below the flight floor and the street eye (25).
TEST_F(BakedModels, EveryDrawnSolidOfTheCityLiesInsideABuildingBox) {
    Package city("c.qpk");
    ASSERT_TRUE(city.loaded);
    const MS3D& m = *city.model;
    std::vector<Extent> boxes;
    for (int g = 0; g < m.numGroups; ++g) {
        const int mat = m.groups[g].materialIndex;
        if (mat >= 1 && mat <= 7) {
            Extent e = GroupExtent(m, g);
            e.lo.y = std::min(e.lo.y, 0.0f);
            e.hi.y = std::max(e.hi.y, 0.0f);
            boxes.push_back(e);
        }
    }
    const float tol = 0.01f;
    auto inBox = [&](const VECTOR3D& p) {
        for (const Extent& b : boxes)
            if (p.x >= b.lo.x - tol && p.x <= b.hi.x + tol && p.z >= b.lo.z - tol &&
                p.z <= b.hi.z + tol && p.y <= b.hi.y + tol)
                return true;
        return false;
    };
    // Ground, streets, snowfield and the blended glows are not solids.
    const std::set<int> flat = {0, 9, 10, 12};
    float highestOutside = 0;
    int checked = 0;
    for (int g = 0; g < m.numGroups; ++g) {
        if (flat.count(m.groups[g].materialIndex))
            continue;
        const MS3D_GROUP& group = m.groups[g];
        for (int k = 0; k < group.numTriangles; ++k)
            for (uint16_t v : m.triangles[group.triangleIndices[k]].vertexIndices) {
                const VECTOR3D& p = m.vertices[v].position;
                ++checked;
                if (!inBox(p))
                    highestOutside = std::max(highestOutside, p.y);
            }
    }
    EXPECT_GT(checked, 10000);
    EXPECT_LT(highestOutside, 25.0f)
        << "a solid outside every box reaches up to " << highestOutside;
}

// The glow texture must carry alpha, or the blended pass would hide what lies beneath.
TEST_F(BakedModels, CityGlowTextureIsTranslucent) {
    Package city("c.qpk");
    ASSERT_TRUE(city.loaded);
    ASSERT_GT(city.count, 10);
    const Texture& glow = city.textures[10];
    std::vector<unsigned char> rgba(size_t(glow.width) * glow.height * 4);
    glBindTexture(GL_TEXTURE_2D, glow.textureId);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    int clear = 0, solid = 0;
    for (size_t i = 3; i < rgba.size(); i += 4)
        clear += rgba[i] == 0, solid += rgba[i] > 128;
    EXPECT_GT(clear, int(rgba.size() / 16));
    EXPECT_GT(solid, 100);
}

// Drawn at 500 times its size, the dome must enclose every place the camera reaches and stay
// within the far plane (3000) seen from there.
TEST_F(BakedModels, SkyEnclosesTheFlightInsideTheFarPlane) {
    Package sky("b1.qpk");
    ExpectFullyBuilt(sky, "b1.qpk");
    const MS3D& m = *sky.model;
    ASSERT_GT(m.numVertices, 0);
    double nearest = 1e9, farthest = 0;
    for (int i = 0; i < m.numVertices; ++i) {
        const VECTOR3D& p = m.vertices[i].position;
        double r = 500.0 * std::sqrt(double(p.x) * p.x + double(p.y) * p.y + double(p.z) * p.z);
        nearest = std::min(nearest, r);
        farthest = std::max(farthest, r);
    }
    // The sleigh starts within x, z in [-500, 499] and y up to 249 and keeps to targets
    // within +-350; the camera stays within about 45 units of it.
    const double reach = std::sqrt(545.0 * 545 * 2 + 300.0 * 300);
    EXPECT_GT(nearest, reach);
    EXPECT_LT(farthest + reach, 3000.0);
}

TEST_F(BakedModels, SleighTeamHasReindeerGroupsAndRiggedVertices) {
    Package team("s.qpk");
    ExpectFullyBuilt(team, "s.qpk");
    MS3D& m = *team.model;
    ASSERT_GE(m.numGroups, 3) << "reindeer, harness and the sleigh";
    EXPECT_GT(m.groups[0].numTriangles, 0);
    EXPECT_GT(m.groups[1].numTriangles, 0);
    ASSERT_GT(m.numJoints, 0);
    for (int i = 0; i < m.numVertices; ++i) {
        EXPECT_GE(m.vertices[i].jointIndex, 0) << "vertex " << i;
        EXPECT_LT(m.vertices[i].jointIndex, m.numJoints) << "vertex " << i;
    }
    // After the flight's Scale(0.5) a reindeer fits its 1.5-unit segment and the sleigh rides
    // behind it.
    m.Scale(0.5f);
    Extent deer = GroupExtent(m, 0);
    EXPECT_LT(deer.hi.z - deer.lo.z, 1.5f);
    for (int g = 2; g < m.numGroups; ++g) {
        Extent e = GroupExtent(m, g);
        EXPECT_LT((e.lo.z + e.hi.z) / 2, deer.lo.z) << "group " << g << " behind the deer";
    }
}

std::vector<VECTOR3D> PoseAfter(double seconds) {
    Package team("s.qpk");
    EXPECT_TRUE(team.loaded);
    MS3D& m = *team.model;
    m.Scale(0.5f);
    m.InitialSetup();
    m.UpdatePoints();
    m.SetAnimation(2.0, 26.0, 1000.0, true, false);
    m.RevertPoints();
    m.Animate(seconds);
    m.UpdateSkeleton();
    m.UpdatePoints();
    std::vector<VECTOR3D> pose;
    for (int i = 0; i < m.numVertices; ++i)
        pose.push_back(m.vertices[i].position);
    return pose;
}

float LargestMove(const std::vector<VECTOR3D>& a, const std::vector<VECTOR3D>& b) {
    float d = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        d = std::max(d, std::max({std::fabs(a[i].x - b[i].x), std::fabs(a[i].y - b[i].y),
                                  std::fabs(a[i].z - b[i].z)}));
    return d;
}

// Frames 2 to 26 gallop, and the last frame of the range meets the first.
TEST_F(BakedModels, SleighTeamGallopsOverFramesTwoToTwentySixAndLoops) {
    Package team("s.qpk");
    ASSERT_TRUE(team.loaded);
    const MS3D& m = *team.model;
    ASSERT_GT(m.animationFps, 0.0f);
    const double start = 2.0 / m.animationFps, end = 26.0 / m.animationFps;
    int animated = 0;
    for (int j = 0; j < m.numJoints; ++j) {
        const MS3D_JOINT& joint = m.joints[j];
        if (joint.numRotationKeys == 0)
            continue;
        ++animated;
        EXPECT_NEAR(joint.rotationKeys[0].time, start, 1e-4) << joint.name;
        EXPECT_NEAR(joint.rotationKeys[joint.numRotationKeys - 1].time, end, 1e-4) << joint.name;
    }
    EXPECT_GE(animated, 4) << "at least the four legs";

    const double loop = end - start;
    std::vector<VECTOR3D> first = PoseAfter(0.0005), almostEnd = PoseAfter(loop - 0.0005),
                          middle = PoseAfter(loop / 2);
    EXPECT_LT(LargestMove(first, almostEnd), 0.01f) << "seamless loop";
    EXPECT_GT(LargestMove(first, middle), 0.1f) << "the legs move";
}

} // namespace
