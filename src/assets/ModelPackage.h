// Model packages (lump 0 an MS3D model, lump i + 1 the texture of material i) and texture
// packages (lump i is texture slot i), both resource archives.  OpenGL context current.
//
// Texture arrays are created with new Texture[n] and handed over at once: the caller owns
// them (and releases them with delete[]) also when the load fails afterwards.  Textures built
// before a failure stay built; every other slot is empty (textureId 0).
#pragma once

#include "assets/Texture.h"
#include "model/MilkshapeModel.h"

// On an empty model.  Loads the model (not scaled, skeleton not set up) and builds its
// textures: TGA lumps (type 1) and JPEG lumps (type 3), any other type left empty.  False when
// `model` is none (nothing touched), the archive or the model does not load, a texture fails
// (the TGA decoder shows its alert; JPEG failures are silent).  Each lump is parsed from its
// own bytes: a model or TGA image that would run past the end of its lump ends early (with
// the decoder's alert).  Materials are not checked against the textures: whoever draws the model
// with them does that (MS3D::MaterialsFit).
bool LoadModel(const char* path, MS3D* model, Texture** textures, int* textureCount);

// Builds the TGA lumps (type 1) of a texture package; every other slot stays empty.  False
// when the archive does not open or a TGA fails (after the decoder's alert).
bool LoadTexturesFromDataFile(const char* path, Texture** textures, int* textureCount);
