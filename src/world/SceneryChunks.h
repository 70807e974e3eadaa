// The city's scenery (every group that is neither a building nor the blended pass: ground,
// horizon, streets, roofs, props) in one vertex buffer, material after material, cut into
// chunks of consecutive triangles that lie close together.  A frame draws each material's
// chunks whose bounding sphere meets the view volume and whose box no building hides, in their
// stored order.  What reaches
// OpenGL is then the whole sequence minus triangles that could give no pixel, in the same
// order: coplanar surfaces (streets on the ground, props meeting each other) settle their
// depth ties as before, so the picture is the one of drawing everything.
#pragma once

#include "maths/Frustum.h"
#include "maths/NiftyMaths.h"
#include "world/CornerBuffer.h"

#include <cstdint>
#include <vector>

class MS3D;
class OcclusionGrid;
struct Texture;

class SceneryChunks {
  public:
    // Largest x and z extent of a chunk, in world units: one cell of the snowfield's grid.  The
    // finer the chunks, the more of the ground behind buildings is left unsent; below a cell
    // nothing more is gained.
    static constexpr float kChunkSpan = 40.0f;

    SceneryChunks() = default;
    ~SceneryChunks() = default; // the owner calls Release with the context current
    SceneryChunks(const SceneryChunks&) = delete;
    SceneryChunks& operator=(const SceneryChunks&) = delete;

    // With a context current: gathers the groups marked in include (one flag per group) in
    // material order, and within a material in group order, each group's triangles in its
    // order, exactly as immediate drawing passes them.  Groups without a material are left
    // out.  textures holds textureCount entries in material order; a material past it binds
    // no texture.
    void Build(const MS3D& model, const std::vector<bool>& include, const Texture* textures,
               int textureCount);
    // The same for one group (an index outside the model gives nothing), drawn with whatever
    // texture is bound.
    void BuildGroup(const MS3D& model, int group);
    // Every frame, with the view's projection and modelview matrices current and no buffer
    // bound.  Leaves no client array enabled and no buffer bound, and allocates nothing.
    // Chunks wholly below the height hiddenBelow, which the caller knows to be hidden, are left
    // out too, and so are those that occlusion (when given, begun for this frame) finds behind
    // its walls.  `among` picks the chunks no wall of occlusion lies in front of (kOpen: none
    // without occlusion) or the others (kWalled); kAll takes both.  Returns the number of
    // chunks drawn.
    static constexpr float kNothingHidden = -1e30f;
    enum class Among { kAll, kOpen, kWalled };
    int Draw(float hiddenBelow = kNothingHidden, const OcclusionGrid* occlusion = nullptr,
             Among among = Among::kAll);
    // Deletes the buffer; safe to call again.
    void Release();

    int chunkCount() const { return static_cast<int>(chunks_.size()); }

  private:
    struct Chunk {
        int32_t first = 0; // first corner in the buffer
        int32_t count = 0; // corners
        VECTOR3D centre;
        float radius = 0.0f;
        VECTOR3D lo, hi; // the box of its corners
    };
    struct Pass {
        unsigned int texture = 0;
        bool bind = true; // false: drawn with the texture bound before
        int32_t firstChunk = 0;
        int32_t endChunk = 0;
    };
    // Appends the groups' triangles, in order, cut into chunks, as one pass.
    void AddPass(const MS3D& model, const std::vector<int>& groups, unsigned texture, bool bind,
                 std::vector<Corner>& corners);
    // Puts the corners into the buffer.
    void Upload(const std::vector<Corner>& corners);

    std::vector<Chunk> chunks_;
    std::vector<Pass> passes_;
    std::vector<int32_t> firsts_; // per-frame ranges; capacity for every chunk
    std::vector<int32_t> counts_;
    CornerBuffer buffer_;
    FRUSTUM frustum_;
};
