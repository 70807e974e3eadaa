// Writes the generators' results with the project's own writers (archives, MS3D, TGA) and
// libsndfile (WAV).  Each returns false with the reason in `error`.
#pragma once

#include "Content.h"

#include <string>

namespace bake {

// Lump 0 the model, lump k + 1 texture k, TGA (type 1), run-length coded.
bool WriteModelPackage(const std::string& path, const ModelPackage& package, std::string* error);

// Lump 0 holds `note` (type 0, not an image); lump k (k >= 1) image k of `images`.
bool WriteImagePackage(const std::string& path, const std::string& note,
                       const std::vector<PackageImage>& images, std::string* error);

// 16-bit PCM mono WAV.
bool WriteWav(const std::string& path, const Sound& sound, std::string* error);

} // namespace bake
