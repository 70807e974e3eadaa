// Drawing on the headless OpenGL context: what reaches the pipeline is captured in feedback
// mode (window coordinates and texture coordinates of every vertex).
#include "HeadlessGL.h"
#include "ModelFixtures.h"

#include "assets/Texture.h"

#include <GL/gl.h>

#include <algorithm>

using namespace modeltest;

namespace {

struct FedVertex {
    float x, y, s, t;
};

// Vertices of the polygons that `draw` emits, in order.
template <typename Draw> std::vector<FedVertex> Capture(Draw draw) {
    std::vector<GLfloat> buffer(4096);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint used = glRenderMode(GL_RENDER);
    std::vector<FedVertex> out;
    const int vertexSize = 3 + 4 + 4; // position, RGBA colour, texture coordinate
    for (GLint i = 0; i < used;) {
        const GLint token = static_cast<GLint>(buffer[i++]);
        if (token != GL_POLYGON_TOKEN) {
            ADD_FAILURE() << "unexpected feedback token " << token;
            break;
        }
        const int count = static_cast<int>(buffer[i++]);
        for (int v = 0; v < count; ++v, i += vertexSize)
            out.push_back({buffer[i], buffer[i + 1], buffer[i + 7], buffer[i + 8]});
    }
    return out;
}

// The whole feedback of `draw` in colour (lit, so normals count) and texture coordinates.
template <typename Draw> std::vector<GLfloat> RawFeedback(Draw draw) {
    std::vector<GLfloat> buffer(4096);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    buffer.resize(static_cast<size_t>(std::max(glRenderMode(GL_RENDER), 0)));
    return buffer;
}

// Window position of a model point under identity matrices on the 256x192 viewport.
float WinX(float x) {
    return (x + 1) * 0.5f * tgtest::kGLWidth;
}
float WinY(float y) {
    return (y + 1) * 0.5f * tgtest::kGLHeight;
}

// Two groups sharing vertex 1: group 0 (material -1) triangle 0, group 1 (material 1)
// triangles 1 and 0.
MS3DModelDesc TwoGroups() {
    MS3DModelDesc d;
    d.vertices = {{{-0.5f, -0.5f, 0}}, {{0.5f, -0.5f, 0}}, {{0.5f, 0.5f, 0}}, {{-0.5f, 0.5f, 0}}};
    d.triangles = {Tri(0, 1, 2), Tri(1, 3, 2)};
    d.groups = {{"plain", {0}, -1}, {"textured", {1, 0}, 1}};
    return d;
}

class ModelRender : public tgtest::GLTest {
  protected:
    void SetUp() override {
        GLTest::SetUp();
        ASSERT_TRUE(LoadBytes(&model, Encode(TwoGroups())));
        for (Texture& t : textures) {
            GLuint name = 0;
            glGenTextures(1, &name);
            t.textureId = name;
        }
    }
    GLint Bound() {
        GLint name = -1;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
        return name;
    }
    MS3D model;
    Texture textures[2];
};

} // namespace

TEST_F(ModelRender, EmitsEveryCornerWithFlippedT) {
    const std::vector<FedVertex> fed = Capture([&] { model.Render(); });
    ASSERT_EQ(fed.size(), 9u) << "three triangles, shared vertices emitted per corner";
    // Group 0, triangle 0: vertices 0, 1, 2; corner 2 has t 0.25, drawn as 0.75.
    EXPECT_NEAR(fed[0].x, WinX(-0.5f), 1e-3);
    EXPECT_NEAR(fed[0].y, WinY(-0.5f), 1e-3);
    EXPECT_NEAR(fed[1].s, 1.0f, 1e-6);
    EXPECT_NEAR(fed[1].t, 1.0f, 1e-6);
    EXPECT_NEAR(fed[2].t, 0.75f, 1e-6);
    // Group 1 starts with triangle 1: vertices 1, 3, 2.
    EXPECT_NEAR(fed[3].x, WinX(0.5f), 1e-3);
    EXPECT_NEAR(fed[4].x, WinX(-0.5f), 1e-3);
    EXPECT_NEAR(fed[4].y, WinY(0.5f), 1e-3);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ModelRender, GroupIndexOutsideTheModelDrawsNothing) {
    for (int group : {-1, 2, 1000}) {
        glBindTexture(GL_TEXTURE_2D, textures[0].textureId);
        EXPECT_TRUE(Capture([&] { model.DrawGroup(group); }).empty()) << group;
        EXPECT_TRUE(Capture([&] { model.DrawGroup(group, textures); }).empty()) << group;
        EXPECT_EQ(Bound(), GLint(textures[0].textureId)) << group;
    }
    EXPECT_EQ(Capture([&] { model.DrawGroup(1); }).size(), 6u);
}

TEST_F(ModelRender, BindsTheGroupsTextureAndNoneForNoMaterial) {
    model.DrawGroup(1, textures);
    EXPECT_EQ(Bound(), GLint(textures[1].textureId));
    model.DrawGroup(0, textures);
    EXPECT_EQ(Bound(), 0) << "materialIndex -1 binds no texture";
    model.groups[0].materialIndex = 0;
    model.Render(textures);
    EXPECT_EQ(Bound(), GLint(textures[1].textureId)) << "groups drawn in index order";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ModelRender, TexturedCallWithoutArrayDrawsTheSameAndBindsNothing) {
    glBindTexture(GL_TEXTURE_2D, textures[0].textureId);
    const std::vector<FedVertex> plain = Capture([&] { model.Render(); });
    const std::vector<FedVertex> textured = Capture([&] { model.Render(nullptr); });
    ASSERT_EQ(plain.size(), textured.size());
    for (size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(plain[i].x, textured[i].x);
        EXPECT_EQ(plain[i].t, textured[i].t);
    }
    model.DrawGroup(0, nullptr);
    EXPECT_EQ(Bound(), GLint(textures[0].textureId));
}

// TwoGroups with every vertex following one joint that moves 0.4 right over a second.
MS3DModelDesc MovingTwoGroups() {
    MS3DModelDesc d = TwoGroups();
    d.animationFps = 1.0f;
    MS3DModelDesc::Joint root;
    root.name = "root";
    root.translationKeys = {{0.0f, {0, 0, 0}}, {1.0f, {0.4f, 0, 0}}};
    d.joints = {root};
    for (auto& v : d.vertices)
        v.jointIndex = 0;
    d.triangles[1].normals = {VECTOR3D(0, 0.6f, 0.8f), VECTOR3D(0.6f, 0, 0.8f), VECTOR3D(0, 0, 1)};
    return d;
}

// The posed geometry is what gets drawn: a real frame shows the moved vertex.
TEST_F(ModelRender, DrawsTheCurrentPose) {
    MS3D m;
    ASSERT_TRUE(LoadBytes(&m, Encode(MovingTwoGroups())));
    m.InitialSetup();
    m.UpdatePoints();
    m.SetAnimation(0, 1, 1000, true, false);
    m.RevertPoints();
    m.Animate(0.5);
    m.UpdateSkeleton();
    m.UpdatePoints();
    const std::vector<FedVertex> fed = Capture([&] { m.DrawGroup(0); });
    ASSERT_EQ(fed.size(), 3u);
    EXPECT_NEAR(fed[0].x, WinX(-0.5f + 0.2f), 1e-3);

    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1, 1, 1);
    m.Render();
    unsigned char pixel[4] = {};
    // Just right of the moved square's right edge (0.7): lit; left of its old left edge: dark.
    glReadPixels(static_cast<GLint>(WinX(0.65f)), static_cast<GLint>(WinY(0.0f)), 1, 1, GL_RGBA,
                 GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    glReadPixels(static_cast<GLint>(WinX(-0.4f)), static_cast<GLint>(WinY(0.0f)), 1, 1, GL_RGBA,
                 GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 0);
}

// Drawing from the kept arrays (and skinning with shared normals) hands OpenGL exactly what
// immediate drawing does, in every pose and between RevertPoints and UpdatePoints, and leaves
// the same current normal and texture coordinate behind and no client array enabled.
TEST_F(ModelRender, ArraysDrawWhatImmediateDrawingDraws) {
    MS3D immediate, arrays;
    for (MS3D* m : {&immediate, &arrays}) {
        ASSERT_TRUE(LoadBytes(m, Encode(MovingTwoGroups())));
        m->InitialSetup();
    }
    ASSERT_TRUE(arrays.UseDrawArrays());
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    const GLfloat light[4] = {0.3f, 0.5f, 1.0f, 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, light);
    glEnable(GL_COLOR_MATERIAL);
    glColor3f(1, 1, 1);

    auto current = [](GLenum what, int count) {
        std::vector<GLfloat> v(4, -7.0f);
        glGetFloatv(what, v.data());
        v.resize(count);
        return v;
    };
    auto same = [&](const char* when) {
        SCOPED_TRACE(when);
        for (int group : {0, 1}) {
            const std::vector<GLfloat> a = RawFeedback([&] { immediate.DrawGroup(group); });
            const std::vector<GLfloat> na = current(GL_CURRENT_NORMAL, 3);
            const std::vector<GLfloat> ta = current(GL_CURRENT_TEXTURE_COORDS, 4);
            glNormal3f(9, 9, 9);
            glTexCoord2f(9, 9);
            const std::vector<GLfloat> b = RawFeedback([&] { arrays.DrawGroup(group); });
            EXPECT_EQ(a, b) << "group " << group;
            EXPECT_FALSE(a.empty());
            EXPECT_EQ(na, current(GL_CURRENT_NORMAL, 3)) << "group " << group;
            EXPECT_EQ(ta, current(GL_CURRENT_TEXTURE_COORDS, 4)) << "group " << group;
        }
        EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY) || glIsEnabled(GL_NORMAL_ARRAY) ||
                     glIsEnabled(GL_TEXTURE_COORD_ARRAY));
        // Shared normals are skinned once and copied: every corner ends where its own move
        // would have taken it.
        for (int t = 0; t < immediate.numTriangles; ++t)
            for (int c = 0; c < 3; ++c) {
                const VECTOR3D& a = immediate.triangles[t].normals[c];
                const VECTOR3D& b = arrays.triangles[t].normals[c];
                EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z) << t << " " << c;
            }
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    };

    for (MS3D* m : {&immediate, &arrays}) {
        m->UpdatePoints();
        m->SetAnimation(0, 1, 1000, true, false);
    }
    same("bind pose");
    for (double step : {0.3, 0.4}) {
        for (MS3D* m : {&immediate, &arrays}) {
            m->RevertPoints();
            m->Animate(step);
        }
        same("reverted");
        for (MS3D* m : {&immediate, &arrays}) {
            m->UpdateSkeleton();
            m->UpdatePoints();
        }
        same("posed");
    }
    const std::vector<FedVertex> fed = Capture([&] { arrays.DrawGroup(0); });
    ASSERT_EQ(fed.size(), 3u);
    EXPECT_NEAR(fed[0].x, WinX(-0.5f + 0.4f * 0.7f), 1e-3) << "drawn in the last pose";
}
