// The two-dimensional layers over the world: sliding banners, the veil and the intro titles.
// Float fields are stepped in double precision and stored back as float.
#include "assets/Texture.h"
#include "scene/Quads.h"
#include "scene/SSMain.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

namespace {

constexpr int kCornerBanner = 1;
constexpr int kTitle = 2;
constexpr int kSubtitle = 3;
constexpr int kLayerImageCount = 6; // images 1..5 are used here

} // namespace

// Veil: fades in over 2 s when its timer runs out, holds 20 s, fades out over 2 s.
static void StepVeil(float& veilTimer, float& veilAlpha, double frameTime) {
    veilTimer = static_cast<float>(veilTimer - frameTime);
    if (veilTimer < 0.0f) {
        if (veilAlpha < 1.0f)
            veilAlpha = static_cast<float>(veilAlpha + 0.5 * frameTime);
        else
            veilAlpha = 1.0f;
        if (veilTimer < -20.0f)
            veilTimer = 60.0f;
    } else if (veilAlpha > 0.0f) {
        veilAlpha = static_cast<float>(veilAlpha - 0.5 * frameTime);
    } else {
        veilAlpha = 0.0f;
    }
}

bool SSMAIN::VeilHidesWorld() const {
    if (preview || !textures || textureCount < kLayerImageCount)
        return false;
    float timer = veilTimer, alpha = veilAlpha;
    StepVeil(timer, alpha, frameTime);
    return alpha >= 1.0f;
}

void SSMAIN::DoOverlay() {
    if (!textures || textureCount < kLayerImageCount)
        return;
    // Binds image `index` and draws it on the quad.
    const auto image = [this](uint32_t index, float x0, float y0, float x1, float y1) {
        if (index >= static_cast<uint32_t>(textureCount))
            return;
        glBindTexture(GL_TEXTURE_2D, textures[index].textureId);
        BlendedQuad(textures[index], x0, y0, x1, y1);
    };
    const bool intro = !introDone;
    StepLayers();

    // Pixel layout.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, width, 0.0, height, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glNormal3f(0.0f, 0.0f, 1.0f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);

    // Both banners are drawn every frame; while hidden they lie off screen.
    glPushMatrix();
    glTranslatef(overlayPos.x, overlayPos.y, 0.0f);
    image(kCornerBanner, 0.0f, 0.0f, 256.0f, 32.0f);
    glPopMatrix();

    glPushMatrix();
    glTranslated(width * 0.5 - 256.0, overlayPos.y, 0.0);
    image(overlayImage, 0.0f, 0.0f, 512.0f, 32.0f);
    glPopMatrix();

    // From here one unit is 1/1024 of the width and 1/768 of the height.
    glDisable(GL_BLEND);
    glScaled(width * 0.0009765625, height / 768.0, 1.0);

    if (veilAlpha > 0.0f) {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_BLEND);
        if (veilAlpha >= 1.0f) {
            // Opaque, the veil leaves every pixel of the view black (alpha 1): clearing them
            // gives the same pixels without shading and blending each one.
            ClearViewport(0.0f, 0.0f, 0.0f, 1.0f);
        } else {
            glColor4f(0.0f, 0.0f, 0.0f, veilAlpha);
            glDisable(GL_TEXTURE_2D);
            Quad(0.0f, 0.0f, 1024.0f, 768.0f);
            glEnable(GL_TEXTURE_2D);
        }
        glColor4f(1.0f, 1.0f, 1.0f, veilAlpha);
        glPushMatrix();
        glTranslatef(0.0f, 352.0f, 0.0f);
        image(overlayImage, 0.0f, 0.0f, 1024.0f, 64.0f);
        glPopMatrix();
        glDisable(GL_BLEND);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    }

    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    if (intro)
        DrawIntro();
}

void SSMAIN::DrawIntro() {
    if (!textures || textureCount < kLayerImageCount)
        return;
    glPushMatrix();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);

    // Title centred at 80 % of the height, subtitle at 25 %.  At an opacity of 0 or less (the
    // colour clamps it to 0) a text would blend nothing, so it is not drawn.
    if (titleAlpha > 0.0f) {
        glPushMatrix();
        glBindTexture(GL_TEXTURE_2D, textures[kTitle].textureId);
        glTranslatef(512.0f, 614.4f, 0.0f);
        glColor4f(1.0f, 1.0f, 1.0f, titleAlpha);
        glScalef(2.0f, 2.0f, 1.0f);
        BlendedQuad(textures[kTitle], -128.0f, -32.0f, 128.0f, 32.0f);
        glPopMatrix();
    }

    if (subtitleAlpha > 0.0f) {
        glPushMatrix();
        glBindTexture(GL_TEXTURE_2D, textures[kSubtitle].textureId);
        glTranslated(1024.0 * introSlide * -0.5 + 1024.0, 192.0, 0.0);
        glColor4f(1.0f, 1.0f, 1.0f, subtitleAlpha);
        glScalef(2.0f, 2.0f, 1.0f);
        BlendedQuad(textures[kSubtitle], -128.0f, -64.0f, 128.0f, 64.0f);
        glPopMatrix();
    }

    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glPopMatrix();
}

void Clock(int* hour, int* minute, int* second) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    if (hour)
        *hour = local.tm_hour;
    if (minute)
        *minute = local.tm_min;
    if (second)
        *second = local.tm_sec;
}

void SSMAIN::DoIntro() {
    if (!textures || textureCount < kLayerImageCount)
        return;
    StepIntro();
    DrawIntro();
}

void SSMAIN::StepLayers() {
    if (!textures || textureCount < kLayerImageCount)
        return;
    // Banner timer: away 60 s, shown 20 s, entering alternately from the top and the bottom.
    overlayTimer = static_cast<float>(overlayTimer - frameTime);
    if (overlayTimer < 0.0f) {
        overlayTimer = 60.0f;
        if (!overlayShown) {
            overlayImage = 4 + static_cast<uint32_t>(std::rand() % 2);
            overlayPos.x = (std::rand() % 2 == 1) ? static_cast<float>(width - 256) : 0.0f;
            overlayFromTop = !overlayFromTop;
            overlayPos.y = overlayFromTop ? static_cast<float>(height + 40) : -40.0f;
            overlayTimer = 20.0f;
        }
        overlayShown = !overlayShown;
    }

    // Slide: an exponential approach at rate 1/s.  The factor is capped at 1 so that a long
    // step lands on the target instead of overshooting it.
    double target;
    if (overlayShown)
        target = overlayFromTop ? height - 40.0 : 5.0;
    else
        target = overlayFromTop ? height + 40.0 : -40.0;
    overlayPos.y =
        static_cast<float>(overlayPos.y + (target - overlayPos.y) * std::min(frameTime, 1.0));

    StepVeil(veilTimer, veilAlpha, frameTime);

    if (!introDone)
        StepIntro();
}

void SSMAIN::StepIntro() {
    // Title first, then the subtitle, fade in until 12 s of scene time, then out in turn.
    if (elapsed < 12.0) {
        if (titleAlpha < 1.0f)
            titleAlpha = static_cast<float>(titleAlpha + frameTime);
        else if (subtitleAlpha < 1.0f)
            subtitleAlpha = static_cast<float>(subtitleAlpha + frameTime);
    } else {
        if (titleAlpha > 0.0f)
            titleAlpha = static_cast<float>(titleAlpha - frameTime);
        else if (subtitleAlpha > 0.0f)
            subtitleAlpha = static_cast<float>(subtitleAlpha - frameTime);
        else
            introDone = true;
    }
}
