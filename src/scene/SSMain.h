// The scene driver: the one object between the host view and the 3D world.  It owns the world
// and the scene texture package, sets the scene-wide OpenGL state, steps the camera and the
// world in a fixed order and draws the two-dimensional layers (banners, veil, intro) on top.
//
// Every operation except the constructor needs the view's OpenGL context current and runs on
// the main thread.  The settings record is borrowed and must outlive the scene.
#pragma once

#include "scene/Misc.h"
#include "world/Settings.h"

#include <cstddef>
#include <cstdint>

class MAINCLASS;
struct Texture;

// The scene texture package inside the resource directory.
constexpr const char* kScenePackageName = "quillon.trinketry";
// Images the scene needs from it: lumps 0..6 (1..6 are drawn).
constexpr int kSceneImageCount = 7;

// Longest bare file name that the scene (driver, world, sound) appends to `dataPath`.
constexpr size_t kLongestSceneFileName = 17; // "quillon.trinketry"

// True when `dir`, with a "/" appended if it lacks one and a file name of `longestName`
// characters after it, fits a kDataPathSize buffer with its terminator.  False for null.
bool DataPathFits(const char* dir, size_t longestName);

class SSMAIN {
  public:
    double elapsed = 0.0;   // seconds of scene time since set-up
    double frameTime = 0.0; // length of the current step, seconds
    int32_t width = 0;      // viewport, pixels
    int32_t height = 0;
    bool preview = false; // the host's small preview: no banners, veil or intro

    // Sliding banners, veil and intro (see Overlay.cpp).
    float overlayTimer = 130.0f; // seconds until the banners next enter or leave
    bool overlayShown = false;
    bool overlayFromTop = false;
    point2d overlayPos = {0.0f, -35.0f};
    uint32_t overlayImage = 5; // centre banner: texture 4 or 5
    float veilTimer = 100.0f;  // seconds until the veil
    float veilAlpha = 0.0f;
    bool introDone = false;
    float introSlide = 1.0f;  // horizontal placement factor of the subtitle
    float titleAlpha = -5.0f; // negative opacities are a delay
    float subtitleAlpha = -1.0f;

    int32_t textureCount = 0;
    Texture* textures = nullptr; // owned; the scene texture package, indexed by lump
    MAINCLASS* world = nullptr;  // owned
    float farPlane = 3000.0f;    // 600 for the fog background, 3000 for the sky

    // Any time; touches no OpenGL.
    SSMAIN() = default;
    // Releases what Cleanup has not (the owner normally calls Cleanup first).
    ~SSMAIN();
    SSMAIN(const SSMAIN&) = delete;
    SSMAIN& operator=(const SSMAIN&) = delete;

    // With the context current and both matrices the identity.  False when the resource
    // directory is too long for the path buffers (reported on standard error), the texture
    // package cannot be read or lacks images 1 to 6, or the world's set-up fails.  After a
    // false result Draw only clears and loads the projection.
    bool Setup(bool preview, int width, int height, SETTINGS* settings, const char* dataPath);

    // Records a new viewport size for the next Draw.  Never fails.
    void SetSize(int width, int height);

    // Advances the scene clock by dt seconds (the frame clock keeps dt in (0.01, 2]).
    void Update(double dt);

    // Draws one frame: projection, camera, world, then (outside the preview) the layers.
    void Draw();

    // Loads the scene projection: 45 x zoom degrees, aspect width / height, near 1.
    void ReshapeAndZoom(float zoom, float farPlane);

    // Banners and veil, then the intro while it runs.  Called by Draw outside the preview;
    // needs textures 1 to 5.  Leaves an orthographic projection and the 1024 x 768 layout.
    void DoOverlay();
    // True when this frame's veil (DoOverlay steps it after the world is drawn) will be opaque
    // black over the whole view, so that drawing the world would change no pixel.
    bool VeilHidesWorld() const;
    // The intro titles, stepped and drawn; DoOverlay draws them while introDone is false.
    void DoIntro();
    // Advances the banners, the veil and the intro by frameTime, drawing nothing: DoOverlay's
    // timers and random draws in the same order, for frames that nobody sees.
    void StepLayers();
    // Advances the world and the layers by one frame as Draw does, drawing nothing.
    void Step();

    // Releases the world and the textures and turns off fog, lighting, light 0 and culling.
    // Safe to call more than once.
    void Cleanup();

    // True after a successful Setup, until Cleanup.
    bool IsReady() const { return ready; }

  private:
    bool ready = false; // Setup completed: the world and the layers may run
    // Deletes the texture package (and its OpenGL names); none afterwards.
    void ReleaseTextures();
    void StepIntro();
    void DrawIntro();
};

// Stores the local wall-clock time: hour 0 to 23, minute and second.  Null pointers are
// skipped.  Never fails.
void Clock(int* hour, int* minute, int* second);
