// Drawing the sleigh's four segments and its ribbon, and releasing what set-up acquired.
#include "assets/Texture.h"
#include "model/MilkshapeModel.h"
#include "world/Release.h"
#include "world/Sleigh.h"

#include <GL/gl.h>

void ONESLEIGH::Draw() {
    if (!model || !textures)
        return;

    // The team is opaque (its atlas and its colour have alpha 1), so blending it would give
    // the same pixels at the cost of reading each one back; only the ribbon blends.
    glPushMatrix();
    glTranslatef(pos.x, pos.y, pos.z);

    glPushMatrix();
    glMultMatrixd(orientation.m);
    glRotatef(angles.z, 0, 0, 1);
    glTranslatef(0, bob[0], 0);
    model->DrawGroup(0, textures);
    model->DrawGroup(1, textures);
    glPopMatrix();

    for (int i = 0; i < 3; ++i) {
        glPushMatrix();
        glTranslatef(followerPos[i].x, followerPos[i].y, followerPos[i].z);
        glMultMatrixd(followerOrientation[i].m);
        glRotatef(followerAngles[i].z, 0, 0, 1);
        glTranslatef(0, bob[i + 1], 0);
        if (i < 2) {
            model->DrawGroup(0, textures);
            model->DrawGroup(1, textures);
        } else {
            model->Render(textures);
        }
        glPopMatrix();
    }
    glPopMatrix();

    if (wantTrail && trailA && trailB) {
        glEnable(GL_BLEND);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_LIGHTING);
        glDisable(GL_CULL_FACE);
        glBegin(GL_TRIANGLE_STRIP);
        for (int j = 0; j < trailLength; ++j) {
            glColor4f(1.0f, 0.2f, 0.2f, TrailAlpha(j, trailLength));
            glVertex3f(trailA[j].x, trailA[j].y, trailA[j].z);
            glVertex3f(trailB[j].x, trailB[j].y, trailB[j].z);
        }
        glEnd();
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_LIGHTING);
        glEnable(GL_CULL_FACE);
        glDisable(GL_BLEND);
    }
}

void ONESLEIGH::Cleanup() {
    world::DeleteAndClear(model);
    world::DeleteArrayAndClear(textures);
    world::DeleteArrayAndClear(trailA);
    world::DeleteArrayAndClear(trailB);
}
