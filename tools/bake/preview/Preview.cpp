// tinselgrove-preview: renders the baked models headless to a PNG, with the scene's own
// loaders, projection, eye light and draw order, so the content can be judged without the
// rest of the program.
//
//   tinselgrove-preview DATA_DIR OUT.png [--eye x,y,z] [--at x,y,z] [--size WxH]
//       [--fog] [--no-city] [--no-sky] [--team x,y,z] [--yaw DEG] [--time SECONDS]
//       [--repeat N]  draw the frame N more times from display lists and print ms per frame
//       [--skip M]    leave city material M out (what does it cost?)
//   tinselgrove-preview DATA_DIR OUT.png --images
//       the scene's images 1..6 blended over a night-blue and a snowy-white backdrop
#include "assets/ModelPackage.h"
#include "host/platform/EglContext.h"
#include "model/MilkshapeModel.h"
#include "scene/Misc.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <png.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Options {
    std::string data, out;
    double eye[3] = {0, 180, 520}, at[3] = {0, 40, 0};
    int width = 800, height = 600;
    bool fog = false, city = true, sky = true, team = false, images = false;
    double teamPos[3] = {0, 0, 0};
    double yaw = 0, time = 0;
    int repeat = 0;
    int skip = -1; // a city material left out, to see what it costs
};

bool ParseTriple(const char* s, double* v) {
    return std::sscanf(s, "%lf,%lf,%lf", &v[0], &v[1], &v[2]) == 3;
}

struct Loaded {
    std::unique_ptr<MS3D> model = std::make_unique<MS3D>();
    Texture* textures = nullptr;
    int count = 0;
    ~Loaded() { delete[] textures; }
};

bool Load(const std::string& path, Loaded& l) {
    if (!LoadModel(path.c_str(), l.model.get(), &l.textures, &l.count) ||
        !l.model->MaterialsFit(l.count)) {
        std::fprintf(stderr, "cannot load %s\n", path.c_str());
        return false;
    }
    return true;
}

// Each material's groups are drawn with that material's texture bound, so every texture is bound
// once per frame. Material 10 is held back and handled after the loop; a skip of -1 matches no
// material, so nothing else is left out.
void DrawCity(Loaded& city, int skip) {
    MS3D& m = *city.model;
    for (int mat = 0; mat < m.numMaterials; ++mat) {
        if (mat == 10 || mat == skip)
            continue;
        glBindTexture(GL_TEXTURE_2D, city.textures[mat].textureId);
        for (int g = 0; g < m.numGroups; ++g)
            if (m.groups[g].materialIndex == mat)
                m.DrawGroup(g);
    }
    // The final group is drawn last, under texture 10, with blending on and depth writes off, so
    // it blends over the opaque city without adding to the depth buffer. This needs at least 11
    // textures; a skip of 10 leaves the texture bound but draws nothing.
    glBindTexture(GL_TEXTURE_2D, city.textures[10].textureId);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    if (skip != 10)
        m.DrawGroup(m.numGroups - 1);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}

// Draws four copies of the team model in a row. Each copy is placed at teamPos, turned by yaw
// about the vertical axis, then moved 1.5 units along its own -z per index, to z offsets 0, -1.5,
// -3 and -4.5. The first three draw only groups 0 and 1, and the fourth renders the whole model.
void DrawTeam(Loaded& team, const Options& o) {
    MS3D& m = *team.model;
    glEnable(GL_BLEND);
    for (int seg = 0; seg < 4; ++seg) {
        glPushMatrix();
        glTranslated(o.teamPos[0], o.teamPos[1], o.teamPos[2]);
        glRotated(o.yaw, 0, 1, 0);
        glTranslated(0, 0, -1.5 * seg);
        if (seg < 3) {
            m.DrawGroup(0, team.textures);
            m.DrawGroup(1, team.textures);
        } else {
            m.Render(team.textures);
        }
        glPopMatrix();
    }
    glDisable(GL_BLEND);
}

// Images 1..6 of the scene package at twice their size, left half over night blue, right
// half over snow white, so both contrasts can be judged.
bool DrawImages(const std::string& dir, int width, int height) {
    // The package must give at least 7 textures because indices 1 to 6 are used. The array is
    // freed on failure too.
    Texture* textures = nullptr;
    int count = 0;
    if (!LoadTexturesFromDataFile((dir + "quillon.trinketry").c_str(), &textures, &count) ||
        count < 7) {
        delete[] textures;
        std::fprintf(stderr, "cannot load the scene images\n");
        return false;
    }
    // An orthographic projection in window pixels, with the origin at the bottom left, so quads
    // are placed directly in pixel coordinates.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, 0, height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Depth, lighting and texturing are turned off so the two backdrop halves come out as flat
    // colours.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glBegin(GL_QUADS);
    glColor3f(0.03f, 0.06f, 0.18f);
    glVertex2f(0, 0), glVertex2f(width / 2.0f, 0), glVertex2f(width / 2.0f, height),
        glVertex2f(0, height);
    glColor3f(0.85f, 0.88f, 0.95f);
    glVertex2f(width / 2.0f, 0), glVertex2f(width, 0), glVertex2f(width, height),
        glVertex2f(width / 2.0f, height);
    glEnd();
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
    // Each image's quad has its bottom edge at y, which starts 10 pixels below the top and drops
    // by the scaled height plus an 8-pixel gap. For example, at height 600 an image 64 pixels high
    // doubled to 128 lands at y = 590 - 136 = 454.
    float y = height - 10.0f;
    for (int i = 1; i <= 6; ++i) {
        float w = textures[i].width, h = textures[i].height;
        // Image 6 is always doubled, and the others are doubled unless wider than 300 pixels. A
        // 400-wide image stays at its own size.
        float scale = (i == 6) ? 2.0f : (w > 300 ? 1.0f : 2.0f);
        w *= scale, h *= scale;
        y -= h + 8;
        // The same image is drawn at x = 10 in the left half and 10 pixels into the right half.
        for (float x0 : {10.0f, width / 2.0f + 10}) {
            glBindTexture(GL_TEXTURE_2D, textures[i].textureId);
            glBegin(GL_QUADS);
            glTexCoord2f(0, 0), glVertex2f(x0, y);
            glTexCoord2f(1, 0), glVertex2f(x0 + w, y);
            glTexCoord2f(1, 1), glVertex2f(x0 + w, y + h);
            glTexCoord2f(0, 1), glVertex2f(x0, y + h);
            glEnd();
        }
    }
    glDisable(GL_BLEND);
    delete[] textures;
    return true;
}

bool WritePng(const std::string& path, int w, int h, const std::vector<unsigned char>& rgba) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    // If libpng hits an error it jumps back to the setjmp branch, which frees the structures,
    // closes the file and returns false.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = h - 1; y >= 0; --y) // GL rows are bottom first
        png_write_row(png, const_cast<unsigned char*>(&rgba[size_t(y) * w * 4]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return true;
}

} // namespace

// Bad usage exits with 2 and runtime failures exit with 1.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s DATA_DIR OUT.png [options]\n", argv[0]);
        return 2;
    }
    Options o;
    o.data = argv[1];
    o.out = argv[2];
    for (int i = 3; i < argc; ++i) {
        std::string a = argv[i];
        // When the flag is the last argument, next is empty. ParseTriple then fails, and atof or
        // atoi give 0.
        const char* next = i + 1 < argc ? argv[i + 1] : "";
        // A triple that does not parse skips every branch and falls to the unknown-option error.
        if (a == "--eye" && ParseTriple(next, o.eye))
            ++i;
        else if (a == "--at" && ParseTriple(next, o.at))
            ++i;
        else if (a == "--team" && ParseTriple(next, o.teamPos))
            o.team = true, ++i;
        else if (a == "--size" && std::sscanf(next, "%dx%d", &o.width, &o.height) == 2)
            ++i;
        else if (a == "--yaw")
            o.yaw = std::atof(next), ++i;
        else if (a == "--time")
            o.time = std::atof(next), ++i;
        else if (a == "--skip")
            o.skip = std::atoi(next), ++i;
        else if (a == "--repeat")
            o.repeat = std::atoi(next), ++i;
        else if (a == "--images")
            o.images = true;
        else if (a == "--fog")
            o.fog = true;
        else if (a == "--no-city")
            o.city = false;
        else if (a == "--no-sky")
            o.sky = false;
        else {
            std::fprintf(stderr, "unknown option %s\n", a.c_str());
            return 2;
        }
    }
    // A headless context of the frame's size must exist before any GL call below.
    EglContext context;
    if (!context.Create(o.width, o.height)) {
        std::fprintf(stderr, "no headless OpenGL: %s\n", context.error().c_str());
        return 1;
    }
    std::string dir = o.data + "/";
    // This mode loads no models, and its PNG keeps the alpha that was read back.
    if (o.images) {
        glViewport(0, 0, o.width, o.height);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        if (!DrawImages(dir, o.width, o.height))
            return 1;
        std::vector<unsigned char> rgba(size_t(o.width) * o.height * 4);
        glReadPixels(0, 0, o.width, o.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return WritePng(o.out, o.width, o.height, rgba) ? 0 : 1;
    }
    // Any failed load exits with 1, since Load has already reported it. The sky is loaded only
    // when fog is off, matching where it is used.
    Loaded city, sky, team;
    if ((o.city && !Load(dir + "c.qpk", city)) || (o.sky && !o.fog && !Load(dir + "b1.qpk", sky)) ||
        (o.team && !Load(dir + "s.qpk", team)))
        return 1;
    // The team model is halved, set up and given its animation, then stepped at 35 steps per
    // second until the requested time. For example, --time 1 gives about 35 steps, each running
    // revert, animate, skeleton and points in that order.
    if (o.team) {
        team.model->Scale(0.5f);
        team.model->InitialSetup();
        team.model->UpdatePoints();
        team.model->SetAnimation(2.0, 26.0, 1000.0, true, false);
        for (double t = 0; t < o.time; t += 1.0 / 35) {
            team.model->RevertPoints();
            team.model->Animate(1.0 / 35);
            team.model->UpdateSkeleton();
            team.model->UpdatePoints();
        }
    }
    if (o.sky && !o.fog)
        sky.model->Scale(500.0f);

    // The scene's state: eye light, culling, blend function, fog parameters.
    glViewport(0, 0, o.width, o.height);
    glClearColor(0.1f, 0.1f, 0.1f, 1);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glCullFace(GL_BACK);
    glEnable(GL_CULL_FACE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    InitLights(); // the scene's own light and fog, so the preview shows what it will
    SetupFog(0.0f);

    // The sky and the city as the scene keeps them: one display list each.
    GLuint skyList = 0, cityList = 0;
    // The sky and city are compiled once into display lists, and each frame only replays them. The
    // sky list turns lighting off while it draws and turns it back on.
    if (o.sky && !o.fog) {
        skyList = glGenLists(1);
        glNewList(skyList, GL_COMPILE);
        glDisable(GL_LIGHTING);
        sky.model->Render(sky.textures);
        glEnable(GL_LIGHTING);
        glEndList();
    }
    if (o.city) {
        cityList = glGenLists(1);
        glNewList(cityList, GL_COMPILE);
        DrawCity(city, o.skip);
        glEndList();
    }
    // Frame 0 is drawn but not timed, because the clocks restart at frame 1. For example, --repeat
    // 5 draws 6 frames and divides the time of the last 5 by 5.
    auto start = std::chrono::steady_clock::now();
    std::clock_t cpuStart = std::clock();
    for (int frame = 0; frame <= o.repeat; ++frame) {
        if (frame == 1) {
            start = std::chrono::steady_clock::now();
            cpuStart = std::clock();
        }
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // The far plane is 600 with fog and 3000 without it.
        gluPerspective(45.0, float(o.width) / float(o.height), 1.0, o.fog ? 600.0 : 3000.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(o.eye[0], o.eye[1], o.eye[2], o.at[0], o.at[1], o.at[2], 0, 1, 0);
        glColor4f(1, 1, 1, 1);
        if (o.fog)
            glEnable(GL_FOG);
        if (skyList)
            glCallList(skyList);
        if (cityList)
            glCallList(cityList);
        if (o.team)
            DrawTeam(team, o);
        glDisable(GL_FOG);
        // glFinish waits for the drawing to complete, so the timing covers the GPU work and the
        // read-back sees a finished frame.
        glFinish();
    }
    if (o.repeat > 0) {
        double wall =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        // std::clock measures processor time for the whole process, which can differ from the wall
        // time above.
        double cpu = 1000.0 * double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        std::printf("%.1f ms per frame, %.1f ms of processor time (all threads)\n", wall / o.repeat,
                    cpu / o.repeat);
    }

    std::vector<unsigned char> rgba(size_t(o.width) * o.height * 4);
    glReadPixels(0, 0, o.width, o.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // Alpha is forced to 255 so the PNG is opaque wherever the blends left alpha below one.
    for (size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 255;
    if (!WritePng(o.out, o.width, o.height, rgba)) {
        std::fprintf(stderr, "cannot write %s\n", o.out.c_str());
        return 1;
    }
    return 0;
}
