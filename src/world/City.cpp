// The city: loading, building boxes, the city's blocks and chunks and the night sky's chunks.
#include "world/City.h"

#include "assets/ModelPackage.h"
#include "world/GroundCover.h"
#include "world/Release.h"
#include "world/Settings.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <vector>

namespace {

// Groups with these materials are buildings; material 10 is the blended pass on the last group.
constexpr int kFirstBuildingMaterial = 1;
constexpr int kLastBuildingMaterial = 7;
constexpr int kBlendedMaterial = 10;

bool IsBuilding(const MS3D_GROUP& g) {
    return g.materialIndex >= kFirstBuildingMaterial && g.materialIndex <= kLastBuildingMaterial;
}

void FillBox(const MS3D& model, const MS3D_GROUP& group, BUILDING_BOX* box) {
    box->maxCorner = VECTOR3D(-9999, 0, -9999);
    box->minCorner = VECTOR3D(9999, 0, 9999);
    VECTOR3D& lo = box->minCorner;
    VECTOR3D& hi = box->maxCorner;
    for (int k = 0; k < group.numTriangles; ++k) {
        const int tri = group.triangleIndices[k];
        if (tri >= model.numTriangles)
            continue; // the loader rejects such models; never read past the array
        for (const uint16_t vi : model.triangles[tri].vertexIndices) {
            if (vi >= model.numVertices)
                continue;
            const VECTOR3D p = model.vertices[vi].position;
            lo = VECTOR3D(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi = VECTOR3D(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
    }
    VECTOR3D sum(hi.x + lo.x, hi.y + lo.y, hi.z + lo.z);
    box->centre = sum / 2.0f;
}

} // namespace

bool ONECITY::Setup(SETTINGS* settings) {
    model = new (std::nothrow) MS3D();
    if (!model)
        return false;
    const std::string dataPath = settings->dataPath;
    const std::string cityPath = dataPath + "c.qpk";
    int count = 0;
    if (!LoadModel(cityPath.c_str(), model, &textures, &count))
        return false;
    // The blended pass binds texture 10: a package without it cannot be drawn.
    textureCount = count;
    if (count <= kBlendedMaterial)
        return false;

    numBuildings = 0;
    for (int g = 0; g < model->numGroups; ++g)
        if (IsBuilding(model->groups[g]))
            ++numBuildings;
    buildings = new (std::nothrow) BUILDING_BOX[numBuildings]();
    if (!buildings) {
        numBuildings = 0;
        return false;
    }
    for (int g = 0, k = 0; g < model->numGroups; ++g)
        if (IsBuilding(model->groups[g]))
            FillBox(*model, model->groups[g], &buildings[k++]);

    // Buildings go to blocks that the frame culls and sorts; the rest (ground, streets, roofs,
    // props, horizon) goes to chunks drawn in material order after them, each material's
    // visible ones in their own order: what the buildings hide of it is then rejected by the
    // depth test before it is shaded.
    std::vector<bool> building(model->numGroups, false);
    std::vector<bool> scene(model->numGroups, false);
    for (int g = 0; g < model->numGroups; ++g) {
        const int m = model->groups[g].materialIndex;
        building[g] = IsBuilding(model->groups[g]);
        scene[g] = !building[g] && m != kBlendedMaterial;
    }
    blocks.Build(*model, building, textures, count);
    scenery.Build(*model, scene, textures, count);
    // The blended pass is drawn on its own, after the sky; its chunks keep their order, which
    // the blending depends on.
    glow.BuildGroup(*model, model->numGroups - 1);
    // Only the sky needs to know how far the ground covers it.
    groundRadius = settings->BGTYPE != 0 ? GroundCoverRadius(*model, scene) : 0.0f;
    // Everything the frames draw now lives in OpenGL's buffers, and the flight needs only the
    // boxes: the model's 4 MB of vertices and triangles are given back.
    world::DeleteAndClear(model);

    skyTextures = nullptr;
    sky.Release();
    if (settings->BGTYPE == 0)
        return true;

    // The night sky: its triangles go to a vertex buffer in chunks, like the scenery (a
    // display list of them held megabytes of the driver's memory), and only its textures are
    // kept.  Chunks out of view are not sent; the sky neither blends nor writes depth, so the
    // pixels do not depend on which of its triangles come first.
    MS3D dome;
    const std::string skyPath = dataPath + "b1.qpk";
    int skyCount = 0;
    if (!LoadModel(skyPath.c_str(), &dome, &skyTextures, &skyCount) || !dome.MaterialsFit(skyCount))
        return false;
    dome.Scale(500.0f);
    sky.Build(dome, std::vector<bool>(dome.numGroups, true), skyTextures, skyCount);
    skyRadius = 0.0f;
    for (int v = 0; v < dome.numVertices; ++v)
        skyRadius = std::max(skyRadius,
                             std::hypot(dome.vertices[v].position.x, dome.vertices[v].position.z));
    return true;
}

// The picture is that of the sky drawn first, then the city: the sky lies wholly behind the
// city and neither blends nor writes depth, so each piece of it gives the same pixels whether
// it comes first with no depth test (the city then covers it) or after the opaque city with
// one (the city then hides it).  The sky is the dearest layer on a software rasteriser, and
// the two cost differently: first, every pixel is shaded, even those the city will cover;
// after, hidden pixels cost little but every pixel pays for the depth test.  So the pieces no
// building stands in front of come first and the rest after.  The blended glows still come
// after the sky.
void ONECITY::Draw(int bgType) {
    if (!textures || textureCount <= kBlendedMaterial)
        return;
    // What the buildings hide (of one another, the scenery, the sky and the glows) is not sent.
    BeginOcclusionFromGL(occlusion);
    blocks.Select(&occlusion);
    // What the ground hides of the sky is not sent either: looking down, that is most of it.
    VECTOR3D eye;
    const float skyHidden = bgType > 0 && CurrentEye(&eye)
                                ? SkyHiddenBelow(eye, groundRadius, skyRadius)
                                : SceneryChunks::kNothingHidden;
    if (bgType > 0) {
        glDisable(GL_DEPTH_TEST);
        DrawSky(skyHidden, SceneryChunks::Among::kOpen);
        glEnable(GL_DEPTH_TEST);
    }
    blocks.DrawSelected();
    scenery.Draw(SceneryChunks::kNothingHidden, &occlusion);
    if (bgType > 0)
        DrawSky(skyHidden, SceneryChunks::Among::kWalled);
    glBindTexture(GL_TEXTURE_2D, textures[kBlendedMaterial].textureId);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glow.Draw(SceneryChunks::kNothingHidden, &occlusion);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}

void ONECITY::DrawSky(float hiddenBelow, SceneryChunks::Among among) {
    // Everything drawn after the sky lies inside it, so its depth is never needed; its colour
    // is white, so the texture alone gives the same pixels as modulating by it.
    glDepthMask(GL_FALSE);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glDisable(GL_LIGHTING);
    sky.Draw(hiddenBelow, &occlusion, among);
    glEnable(GL_LIGHTING);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDepthMask(GL_TRUE);
}

void ONECITY::Cleanup() {
    world::DeleteAndClear(model);
    world::DeleteArrayAndClear(textures);
    textureCount = 0;
    world::DeleteArrayAndClear(buildings);
    numBuildings = 0;
    world::DeleteArrayAndClear(skyTextures);
    blocks.Release();
    scenery.Release();
    glow.Release();
    sky.Release();
    groundRadius = 0.0f;
    skyRadius = 0.0f;
}
