// Where the tests find the baked resource directory, and a model package loaded with the
// project's own loader.
#pragma once

#include "assets/ModelPackage.h"
#include "assets/Texture.h"
#include "model/MilkshapeModel.h"

#include <memory>
#include <string>

namespace baketest {

inline std::string DataFile(const char* name) {
    return std::string(TG_BAKED_DATA_DIR) + "/" + name;
}

struct Package {
    std::unique_ptr<MS3D> model = std::make_unique<MS3D>();
    std::unique_ptr<Texture[]> textures;
    int count = 0;
    bool loaded = false;

    explicit Package(const char* name) {
        Texture* t = nullptr;
        loaded = LoadModel(DataFile(name).c_str(), model.get(), &t, &count);
        textures.reset(t);
    }
};

} // namespace baketest
