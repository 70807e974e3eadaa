#include "scene/SSMain.h"

#include "assets/ModelPackage.h"
#include "assets/Texture.h"
#include "world/MainClass.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kSnowImage = 6; // the flake image handed to the world

} // namespace

bool DataPathFits(const char* dir, size_t longestName) {
    if (!dir)
        return false;
    const size_t length = std::strlen(dir);
    const size_t slash = (length > 0 && dir[length - 1] == '/') ? 0 : 1;
    return length + slash + longestName + 1 <= static_cast<size_t>(kDataPathSize);
}

SSMAIN::~SSMAIN() {
    // The owner normally ran Cleanup; this only catches an early exit.
    if (world) {
        world->Cleanup();
        delete world;
    }
    delete[] textures;
}

bool SSMAIN::Setup(bool isPreview, int w, int h, SETTINGS* settings, const char* dataPath) {
    ready = false;
    preview = isPreview;
    glCullFace(GL_BACK);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    if (!settings || !dataPath || dataPath[0] == '\0') {
        std::fprintf(stderr, "tinselgrove: no resource directory was given\n");
        return false;
    }
    // Every resource path is this directory plus a bare file name, in 1024-byte buffers.
    if (!DataPathFits(dataPath, kLongestSceneFileName)) {
        std::fprintf(stderr,
                     "tinselgrove: the resource directory path is too long (%zu bytes; at most "
                     "%zu fit): %.60s...\n",
                     std::strlen(dataPath), kDataPathSize - kLongestSceneFileName - 2, dataPath);
        return false;
    }
    char path[kDataPathSize];
    const size_t length = std::strlen(dataPath);
    std::memcpy(path, dataPath, length + 1);
    if (path[length - 1] != '/') {
        path[length] = '/';
        path[length + 1] = '\0';
    }
    std::memcpy(settings->dataPath, path, std::strlen(path) + 1);

    farPlane = settings->BGTYPE == 0 ? 600.0f : 3000.0f;

    delete world; // its destructor runs its clean-up
    world = new MAINCLASS();
    ReleaseTextures();

    const std::string package = std::string(path) + kScenePackageName;
    if (!LoadTexturesFromDataFile(package.c_str(), &textures, &textureCount))
        return false;

    width = w;
    height = h;
    InitLights();
    SetupFog(0.0f);

    if (textureCount < kSceneImageCount) {
        std::fprintf(stderr, "tinselgrove: \"%s\" holds %d images; the scene needs %d\n",
                     package.c_str(), textureCount, kSceneImageCount);
        return false;
    }
    world->snowTexture = textures[kSnowImage].textureId;
    ready = world->Setup(settings, preview);
    return ready;
}

void SSMAIN::SetSize(int w, int h) {
    width = w;
    height = h;
}

void SSMAIN::Update(double dt) {
    frameTime = dt;
    elapsed += dt;
}

void SSMAIN::Step() {
    if (ready && world && world->city && world->sleigh) {
        // The camera ends with gluLookAt: give it the matrix Draw gives it.
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        world->camera.Move(frameTime, world);
        world->Move(frameTime, elapsed);
    }
    if (ready && !preview)
        StepLayers();
}

void SSMAIN::Draw() {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_TEXTURE_2D);
    ReshapeAndZoom(1.0f, farPlane);

    // After a failed set-up the world may be half built and the layers lack their images:
    // the frame then stays cleared.
    if (ready && world && world->city && world->sleigh) {
        world->camera.Move(frameTime, world);
        world->Move(frameTime, elapsed);
        glEnable(GL_CULL_FACE);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glPushMatrix();
        // Under the opaque veil (about a fifth of the time) the world is stepped but not drawn.
        if (!VeilHidesWorld())
            world->Draw(frameTime);
        glPopMatrix();
        glEnable(GL_CULL_FACE);
    }
    if (ready && !preview)
        DoOverlay();
    glDisable(GL_TEXTURE_2D);
}

void SSMAIN::ReshapeAndZoom(float zoom, float far) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A zero-height viewport (minimised window) would make the aspect infinite or NaN.
    const float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
    gluPerspective(45.0 * zoom, aspect, 1.0, far);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void SSMAIN::Cleanup() {
    ready = false;
    if (world) {
        world->Cleanup();
        delete world;
        world = nullptr;
    }
    ReleaseTextures();
    glDisable(GL_FOG);
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    glDisable(GL_CULL_FACE);
}

void SSMAIN::ReleaseTextures() {
    delete[] textures; // destroys the elements last to first
    textures = nullptr;
    textureCount = 0;
}
