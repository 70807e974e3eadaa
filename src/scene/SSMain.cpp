#include "scene/SSMain.h"

#include <cstring>

bool DataPathFits(const char* dir, size_t longestName) {
    if (!dir)
        return false;
    const size_t length = std::strlen(dir);
    const size_t slash = (length > 0 && dir[length - 1] == '/') ? 0 : 1;
    return length + slash + longestName + 1 <= static_cast<size_t>(kDataPathSize);
}

SSMAIN::~SSMAIN() {}

bool SSMAIN::Setup(bool isPreview, int w, int h, SETTINGS*, const char*) {
    preview = isPreview;
    width = w;
    height = h;
    return false;
}

void SSMAIN::SetSize(int w, int h) {
    width = w;
    height = h;
}

void SSMAIN::Update(double dt) {
    frameTime = dt;
    elapsed += dt;
}

void SSMAIN::Draw() {}
void SSMAIN::ReshapeAndZoom(float, float) {}
void SSMAIN::Cleanup() {
    ready = false;
}
void SSMAIN::ReleaseTextures() {}
