// The city's buildings gathered into square blocks on the ground, all in one vertex buffer, each
// block a range there per material.  A frame draws only the blocks whose bounding sphere meets
// the view volume and that no nearer walls hide, material after material and within one nearest
// first, so that the rasteriser spends little on what the view cannot see, nearer walls mostly
// hide farther ones before they are shaded, and the texture changes only once per material.
// Each change keeps a copy of a software rasteriser's sampling state until the frame is drawn:
// drawing block by block (nearest first across materials) saved 1.5 % of the instructions but
// cost 2.5 MB.  Drawing order among buildings does not change the picture: the depth test
// decides, and buildings share no visible faces.
#pragma once

#include "maths/Frustum.h"
#include "maths/NiftyMaths.h"
#include "world/CornerBuffer.h"

#include <cstdint>
#include <vector>

class MS3D;
class OcclusionGrid;
struct Texture;

class CityBlocks {
  public:
    static constexpr float kBlockSize = 100.0f; // world units along x and along z

    CityBlocks() = default;
    ~CityBlocks() = default; // the owner calls Release with the context current
    CityBlocks(const CityBlocks&) = delete;
    CityBlocks& operator=(const CityBlocks&) = delete;

    // With a context current: gathers the groups marked in isBuilding (one flag per group)
    // into blocks, each holding a range of corners per material, laid out as immediate
    // drawing of the groups passes them.  textures holds textureCount entries in material
    // order; a material past it binds no texture.
    void Build(const MS3D& model, const std::vector<bool>& isBuilding, const Texture* textures,
               int textureCount);
    // Every frame, with the view's projection and modelview matrices current: Select, then
    // DrawSelected.  Allocates nothing.  Returns the number of blocks drawn.
    int Draw(OcclusionGrid* occlusion = nullptr);
    // Picks the blocks in view.  With occlusion (begun for this frame), first gives it the walls
    // of every block in view, then leaves out the blocks they hide; it can then serve what is
    // drawn before or after the buildings.  Returns the number of blocks picked.
    int Select(OcclusionGrid* occlusion = nullptr);
    // Draws the blocks the last Select picked, nearest first.
    void DrawSelected();
    // Deletes the buffer; safe to call again.
    void Release();

    int blockCount() const { return static_cast<int>(blocks_.size()); }

  private:
    struct Range {
        int32_t first = 0; // first corner in the buffer
        int32_t count = 0; // corners; 0: the block has none of the material
    };
    struct Block {
        VECTOR3D centre;
        float radius = 0.0f;
        VECTOR3D lo, hi;       // the box of its corners
        int32_t firstWall = 0; // its triangles in walls_, three corners each
        int32_t wallCorners = 0;
    };
    struct Visible {
        float distance; // of the block's centre from the near plane
        int index;
    };
    std::vector<Block> blocks_;
    std::vector<unsigned int> textures_; // per material
    std::vector<Range> ranges_;          // per block, one per material
    std::vector<int32_t> firsts_;        // per-frame ranges of one material; one per block
    std::vector<int32_t> counts_;
    std::vector<VECTOR3D> walls_; // every block's triangles, as positions
    CornerBuffer buffer_;
    std::vector<Visible> visible_; // capacity for every block: Draw never allocates
    FRUSTUM frustum_;
};
