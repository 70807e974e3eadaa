// The city's buildings gathered into square blocks on the ground, one display list per block.
// A frame calls only the blocks whose bounding sphere meets the view volume, nearest first, so
// that the rasteriser spends little on what the view cannot see and nearer walls hide farther
// ones before they are shaded.  Drawing order among buildings does not change the picture: the
// depth test decides, and buildings share no visible faces.
#pragma once

#include "maths/Frustum.h"
#include "maths/NiftyMaths.h"

#include <cstdint>
#include <vector>

class MS3D;
struct Texture;

class CityBlocks {
  public:
    static constexpr float kBlockSize = 100.0f; // world units along x and along z

    CityBlocks() = default;
    ~CityBlocks() = default; // the owner calls Release with the context current
    CityBlocks(const CityBlocks&) = delete;
    CityBlocks& operator=(const CityBlocks&) = delete;

    // With a context current: compiles the groups marked in isBuilding (one flag per group)
    // into block lists, each binding its textures in material order.  textures holds
    // textureCount entries in material order; a material past it binds no texture.
    void Build(MS3D& model, const std::vector<bool>& isBuilding, const Texture* textures,
               int textureCount);
    // Every frame, with the view's projection and modelview matrices current.  Allocates
    // nothing.  Returns the number of blocks drawn.
    int Draw();
    // Deletes the lists; safe to call again.
    void Release();

    int blockCount() const { return static_cast<int>(blocks_.size()); }

  private:
    struct Block {
        unsigned int list = 0;
        VECTOR3D centre;
        float radius = 0.0f;
    };
    struct Visible {
        float distance; // of the block's centre from the near plane
        int index;
    };
    std::vector<Block> blocks_;
    std::vector<Visible> visible_; // capacity for every block: Draw never allocates
    FRUSTUM frustum_;
};
