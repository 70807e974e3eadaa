// The sleigh team: one reindeer (group 0 the animal, group 1 its antlers and harness) and,
// behind it, the sleigh, its red-suited driver and the sack of presents (groups 2..4).  The
// flight draws groups 0 and 1 for the first three segments and the whole model for the last,
// 1.5 units apart, so the sleigh sits one segment behind the reindeer's origin.
//
// Built in flown units (+z forward, y up) and stored at twice the size: the flight scales by
// 0.5.  Every vertex follows one joint; the legs gallop, the body bobs and the head nods over
// frames 2..26, and frame 26 repeats frame 2 so the loop is seamless.
#include "Content.h"
#include "MeshBuilder.h"

#include <functional>

namespace bake {

namespace {

constexpr float kStoredScale = 2.0f;
constexpr float kFps = 36.0f; // 24 frames: one stride in two thirds of a second
constexpr int kFirstFrame = 2, kLastFrame = 26;

// The team atlas: 4 x 4 patches of 64 pixels, shared by all materials.
UVRect Patch(int col, int row) {
    const float m = 4.0f / 256; // margin against bleeding
    return UVRect{col * 0.25f + m, row * 0.25f + m, (col + 1) * 0.25f - m, (row + 1) * 0.25f - m};
}
const UVRect kFur = Patch(0, 0), kBelly = Patch(1, 0), kHoof = Patch(2, 0), kWhite = Patch(3, 0);
const UVRect kAntler = Patch(0, 1), kLeather = Patch(1, 1), kGold = Patch(2, 1),
             kBlack = Patch(3, 1);
const UVRect kLacquer = Patch(0, 2), kWood = Patch(1, 2), kSuit = Patch(2, 2), kSkin = Patch(3, 2);
const UVRect kBurlap = Patch(0, 3), kPresents[3] = {Patch(1, 3), Patch(2, 3), Patch(3, 3)};

enum Joint { kBody, kHead, kLegFL, kLegFR, kLegHL, kLegHR, kSleigh, kArm };

struct JointDef {
    const char* name;
    int parent;
    Vec3 pivot; // absolute position in the bind pose
};
const JointDef kJoints[] = {
    {"body", -1, {0, 0, 0}},
    {"head", kBody, {0, 0.14f, 0.34f}},
    {"leg front left", kBody, {0.1f, -0.08f, 0.27f}},
    {"leg front right", kBody, {-0.1f, -0.08f, 0.27f}},
    {"leg hind left", kBody, {0.1f, -0.06f, -0.27f}},
    {"leg hind right", kBody, {-0.1f, -0.06f, -0.27f}},
    {"sleigh", -1, {0, 0, -1.6f}},
    {"driver arm", kSleigh, {0, 0.62f, -1.62f}},
};

class TeamMesh {
  public:
    MS3DModelDesc Build();

  private:
    void Reindeer();
    void Leg(Joint joint, bool front);
    void AntlersAndHarness();
    void Antler(float side);
    void Sleigh();
    void Driver();
    void Sack();
    void Skeleton();
    // Places the next primitives at `local` (flown units) inside the stored scale.
    void Place(const Frame& local) {
        m.SetFrame(Frame::Scale(Vec3(kStoredScale, kStoredScale, kStoredScale)) * local);
    }
    void Ring(Vec3 centre, float rx, float ry, float thickness, int segments, Vec3 axisA,
              Vec3 axisB);

    MeshBuilder m;
};

void TeamMesh::Ring(Vec3 c, float rx, float ry, float thick, int n, Vec3 a, Vec3 b) {
    for (int k = 0; k < n; ++k) {
        float t0 = 2 * kPi * k / n, t1 = 2 * kPi * (k + 1) / n;
        Vec3 p0 = c + a * (rx * std::cos(t0)) + b * (ry * std::sin(t0));
        Vec3 p1 = c + a * (rx * std::cos(t1)) + b * (ry * std::sin(t1));
        m.TubeBetween(p0, p1, thick, thick, 4, false);
    }
}

void TeamMesh::Leg(Joint joint, bool front) {
    m.SetJoint(joint);
    Vec3 hip = kJoints[joint].pivot;
    // A slight bend: the knee sits a little forward on the forelegs, back on the hind legs.
    Vec3 knee = hip + Vec3(0, -0.25f, front ? 0.03f : -0.05f);
    Vec3 fetlock = hip + Vec3(0, -0.46f, front ? 0.0f : 0.01f);
    Vec3 hoof = hip + Vec3(0, -0.53f, 0.03f);
    m.SetAtlas(kFur);
    m.TubeBetween(hip + Vec3(0, 0.06f, 0), knee, front ? 0.075f : 0.09f, 0.045f, 6, false);
    m.SetAtlas(kBelly);
    m.TubeBetween(knee, fetlock, 0.045f, 0.034f, 5, false);
    m.SetAtlas(kHoof);
    m.TubeBetween(fetlock, hoof, 0.032f, 0.038f, 5, true);
}

void TeamMesh::Reindeer() {
    m.Group("reindeer", 0);
    m.SetJoint(kBody);
    m.SetAtlas(kFur);
    m.Ellipsoid(Vec3(0, 0, 0), Vec3(0.19f, 0.21f, 0.42f), 12, 8);
    m.SetAtlas(kBelly);
    m.Ellipsoid(Vec3(0, -0.05f, 0.02f), Vec3(0.17f, 0.17f, 0.35f), 10, 6);
    m.SetAtlas(kWhite); // the tail
    m.Ellipsoid(Vec3(0, 0.08f, -0.4f), Vec3(0.05f, 0.07f, 0.05f), 6, 4);
    m.SetJoint(kHead);
    m.SetAtlas(kFur);
    m.TubeBetween(Vec3(0, 0.05f, 0.28f), Vec3(0, 0.42f, 0.5f), 0.11f, 0.075f, 8, false);
    m.SetAtlas(kBelly); // the pale throat ruff
    m.Ellipsoid(Vec3(0, 0.16f, 0.42f), Vec3(0.085f, 0.14f, 0.07f), 8, 5);
    m.SetAtlas(kFur);
    m.Ellipsoid(Vec3(0, 0.48f, 0.56f), Vec3(0.075f, 0.085f, 0.12f), 10, 6);
    m.Ellipsoid(Vec3(0, 0.44f, 0.68f), Vec3(0.055f, 0.055f, 0.08f), 8, 5);
    m.SetAtlas(kBlack);
    m.Ellipsoid(Vec3(0, 0.455f, 0.755f), Vec3(0.03f, 0.025f, 0.02f), 6, 4);   // nose
    m.Ellipsoid(Vec3(0.06f, 0.51f, 0.61f), Vec3(0.018f, 0.02f, 0.02f), 5, 4); // eyes
    m.Ellipsoid(Vec3(-0.06f, 0.51f, 0.61f), Vec3(0.018f, 0.02f, 0.02f), 5, 4);
    m.SetAtlas(kBelly); // ears
    m.Ellipsoid(Vec3(0.09f, 0.56f, 0.5f), Vec3(0.05f, 0.018f, 0.028f), 6, 4);
    m.Ellipsoid(Vec3(-0.09f, 0.56f, 0.5f), Vec3(0.05f, 0.018f, 0.028f), 6, 4);
    Leg(kLegFL, true);
    Leg(kLegFR, true);
    Leg(kLegHL, false);
    Leg(kLegHR, false);
    m.SetAtlas(UVRect{});
}

void TeamMesh::Antler(float side) {
    Vec3 base(side * 0.04f, 0.55f, 0.52f);
    Vec3 a = base + Vec3(side * 0.08f, 0.14f, -0.04f);
    Vec3 b = a + Vec3(side * 0.07f, 0.14f, -0.06f);
    Vec3 c = b + Vec3(side * 0.02f, 0.12f, 0.02f);
    m.TubeBetween(base, a, 0.02f, 0.017f, 4, false);
    m.TubeBetween(a, b, 0.017f, 0.013f, 4, false);
    m.TubeBetween(b, c, 0.013f, 0.006f, 4, false);
    // Tines.
    m.TubeBetween(a, a + Vec3(side * 0.01f, 0.1f, 0.07f), 0.012f, 0.005f, 4, false);
    m.TubeBetween(b, b + Vec3(side * 0.06f, 0.06f, 0.05f), 0.011f, 0.004f, 4, false);
    m.TubeBetween(b + (c - b) * 0.5f, b + Vec3(side * -0.02f, 0.12f, 0.06f), 0.01f, 0.004f, 4,
                  false);
    m.TubeBetween(base + (a - base) * 0.4f, base + Vec3(side * 0.02f, 0.05f, 0.12f), 0.012f, 0.004f,
                  4, false);
}

void TeamMesh::AntlersAndHarness() {
    m.Group("antlers and harness", 1);
    m.SetJoint(kHead);
    m.SetAtlas(kAntler);
    Antler(1);
    Antler(-1);
    // Collar with bells round the base of the neck.
    m.SetAtlas(kLeather);
    Ring(Vec3(0, 0.15f, 0.35f), 0.13f, 0.12f, 0.025f, 10, Vec3(1, 0, 0),
         Normalized(Vec3(0, 0.55f, -0.83f)));
    m.SetAtlas(kGold);
    for (int k = 0; k < 5; ++k) {
        float t = kPi * (0.15f + 0.7f * k / 4);
        Vec3 p(0.14f * std::cos(t), 0.15f - 0.12f * std::sin(t) * 0.55f,
               0.35f + 0.12f * std::sin(t) * 0.6f);
        m.Ellipsoid(p + Vec3(0, -0.02f, 0.02f), Vec3(0.025f, 0.025f, 0.025f), 6, 4);
    }
    // Bridle.
    m.SetAtlas(kLeather);
    Ring(Vec3(0, 0.45f, 0.66f), 0.065f, 0.065f, 0.012f, 8, Vec3(1, 0, 0), Vec3(0, 1, 0));
    // Belly band and saddle pad, with the traces running back to the next segment.
    m.SetJoint(kBody);
    Ring(Vec3(0, 0, 0.08f), 0.2f, 0.22f, 0.022f, 12, Vec3(1, 0, 0), Vec3(0, 1, 0));
    m.SetAtlas(kLacquer);
    Place(Frame::Translate(Vec3(0, 0.21f, 0.06f)));
    m.Box(Vec3(-0.11f, -0.02f, -0.09f), Vec3(0.11f, 0.03f, 0.09f));
    Place(Frame());
    m.SetAtlas(kGold);
    m.Ellipsoid(Vec3(0, 0.26f, 0.06f), Vec3(0.035f, 0.035f, 0.035f), 6, 4);
    m.SetAtlas(kLeather);
    for (float side : {1.0f, -1.0f}) {
        m.TubeBetween(Vec3(side * 0.2f, 0.0f, 0.08f), Vec3(side * 0.21f, 0.02f, -0.72f), 0.012f,
                      0.012f, 4, false);
        m.SetAtlas(kGold);
        m.Ellipsoid(Vec3(side * 0.21f, -0.03f, 0.1f), Vec3(0.028f, 0.028f, 0.028f), 6, 4);
        m.SetAtlas(kLeather);
    }
    m.SetAtlas(UVRect{});
}

void TeamMesh::Sleigh() {
    m.Group("sleigh", 2);
    m.SetJoint(kSleigh);
    const float z0 = -2.3f, z1 = -1.0f, w = 0.36f;
    // The body: a tub, open at the top, with a curled front and a high back.
    m.SetAtlas(kLacquer);
    m.Box(Vec3(-w, -0.12f, z0), Vec3(w, 0.02f, z1));                    // floor block
    m.Box(Vec3(-w, 0.02f, z0), Vec3(-w + 0.06f, 0.36f, z1 - 0.1f), 63); // left side
    m.Box(Vec3(w - 0.06f, 0.02f, z0), Vec3(w, 0.36f, z1 - 0.1f), 63);   // right side
    m.Box(Vec3(-w, 0.02f, z0), Vec3(w, 0.68f, z0 + 0.08f), 63);         // high back
    // The front: a dashboard curving up and forward.
    for (int k = 0; k < 5; ++k) {
        float a0 = kPi * 0.5f * k / 5, a1 = kPi * 0.5f * (k + 1) / 5;
        Vec3 p0(0, 0.02f + 0.3f * std::sin(a0), z1 - 0.1f + 0.25f * (1 - std::cos(a0)));
        Vec3 p1(0, 0.02f + 0.3f * std::sin(a1), z1 - 0.1f + 0.25f * (1 - std::cos(a1)));
        Vec3 along = p1 - p0;
        Vec3 n = Normalized(Cross(Vec3(1, 0, 0), along));
        m.Quad(Vec3(-w, p0.y, p0.z), Vec3(w, p0.y, p0.z), Vec3(w, p1.y, p1.z), Vec3(-w, p1.y, p1.z),
               n * -1.0f, UV{0, 1}, UV{1, 1}, UV{1, 0}, UV{0, 0});
        m.Quad(Vec3(-w, p0.y, p0.z), Vec3(w, p0.y, p0.z), Vec3(w, p1.y, p1.z), Vec3(-w, p1.y, p1.z),
               n, UV{0, 1}, UV{1, 1}, UV{1, 0}, UV{0, 0});
    }
    // Seat.
    m.SetAtlas(kWood);
    m.Box(Vec3(-w + 0.06f, 0.02f, z0 + 0.08f), Vec3(w - 0.06f, 0.22f, z0 + 0.55f));
    // Gold trim along the top edges, and the runners with their curl.
    m.SetAtlas(kGold);
    m.TubeBetween(Vec3(-w, 0.37f, z0), Vec3(-w, 0.37f, z1 - 0.1f), 0.025f, 0.025f, 5, true);
    m.TubeBetween(Vec3(w, 0.37f, z0), Vec3(w, 0.37f, z1 - 0.1f), 0.025f, 0.025f, 5, true);
    m.TubeBetween(Vec3(-w, 0.69f, z0 + 0.04f), Vec3(w, 0.69f, z0 + 0.04f), 0.03f, 0.03f, 5, true);
    for (float side : {-1.0f, 1.0f}) {
        float x = side * (w - 0.04f);
        Vec3 prev(x, -0.3f, z0 - 0.05f);
        m.TubeBetween(prev, Vec3(x, -0.3f, z1 + 0.05f), 0.025f, 0.025f, 5, false);
        prev = Vec3(x, -0.3f, z1 + 0.05f);
        for (int k = 1; k <= 6; ++k) {
            float a = kPi * 0.95f * k / 6;
            Vec3 p(x, -0.3f + 0.14f * (1 - std::cos(a)), z1 + 0.05f + 0.16f * std::sin(a));
            m.TubeBetween(prev, p, 0.025f, 0.022f, 5, false);
            prev = p;
        }
        for (float z : {z0 + 0.25f, z1 - 0.25f})
            m.TubeBetween(Vec3(x, -0.3f, z), Vec3(x, -0.1f, z), 0.02f, 0.02f, 4, false);
    }
    // Reins from the driver's hands to the reindeer's collar.
    m.SetAtlas(kLeather);
    m.TubeBetween(Vec3(0.1f, 0.5f, -1.45f), Vec3(0.1f, 0.18f, 0.3f), 0.008f, 0.008f, 3, false);
    m.TubeBetween(Vec3(-0.1f, 0.5f, -1.45f), Vec3(-0.1f, 0.18f, 0.3f), 0.008f, 0.008f, 3, false);
    m.SetAtlas(UVRect{});
}

void TeamMesh::Driver() {
    m.Group("driver", 3);
    m.SetJoint(kSleigh);
    const float z = -1.72f;
    m.SetAtlas(kSuit);
    m.Ellipsoid(Vec3(0, 0.45f, z), Vec3(0.21f, 0.26f, 0.19f), 10, 7); // body
    m.SetAtlas(kBlack);
    Ring(Vec3(0, 0.38f, z), 0.205f, 0.185f, 0.03f, 12, Vec3(1, 0, 0), Vec3(0, 0, 1)); // belt
    m.SetAtlas(kGold);
    m.Box(Vec3(-0.045f, 0.34f, z + 0.175f), Vec3(0.045f, 0.42f, z + 0.215f));
    m.SetAtlas(kWhite); // fur trim down the front and at the hem
    m.TubeBetween(Vec3(0, 0.24f, z + 0.16f), Vec3(0, 0.64f, z + 0.13f), 0.035f, 0.03f, 5, false);
    // Legs, forward over the seat's edge, with black boots.
    m.SetAtlas(kSuit);
    for (float side : {-1.0f, 1.0f}) {
        m.TubeBetween(Vec3(side * 0.1f, 0.28f, z), Vec3(side * 0.11f, 0.26f, z + 0.32f), 0.075f,
                      0.065f, 6, false);
        m.TubeBetween(Vec3(side * 0.11f, 0.26f, z + 0.32f), Vec3(side * 0.11f, 0.05f, z + 0.36f),
                      0.065f, 0.055f, 6, false);
        m.SetAtlas(kBlack);
        m.Ellipsoid(Vec3(side * 0.11f, 0.05f, z + 0.4f), Vec3(0.06f, 0.05f, 0.1f), 6, 4);
        m.SetAtlas(kSuit);
    }
    // Head: face, rosy nose, big white beard and moustache, red hat with a white brim and bobble.
    m.SetAtlas(kSkin);
    m.Ellipsoid(Vec3(0, 0.8f, z + 0.02f), Vec3(0.1f, 0.11f, 0.1f), 10, 6);
    m.Ellipsoid(Vec3(0, 0.8f, z + 0.12f), Vec3(0.025f, 0.022f, 0.025f), 5, 4);
    m.SetAtlas(kBlack);
    m.Ellipsoid(Vec3(0.04f, 0.83f, z + 0.095f), Vec3(0.012f, 0.012f, 0.01f), 4, 3);
    m.Ellipsoid(Vec3(-0.04f, 0.83f, z + 0.095f), Vec3(0.012f, 0.012f, 0.01f), 4, 3);
    m.SetAtlas(kWhite);
    m.Ellipsoid(Vec3(0, 0.69f, z + 0.08f), Vec3(0.11f, 0.14f, 0.07f), 8, 6);
    m.Ellipsoid(Vec3(0.035f, 0.77f, z + 0.115f), Vec3(0.04f, 0.018f, 0.02f), 5, 3);
    m.Ellipsoid(Vec3(-0.035f, 0.77f, z + 0.115f), Vec3(0.04f, 0.018f, 0.02f), 5, 3);
    m.SetAtlas(kWhite);
    Ring(Vec3(0, 0.88f, z + 0.01f), 0.1f, 0.1f, 0.03f, 10, Vec3(1, 0, 0), Vec3(0, 0, 1));
    m.SetAtlas(kSuit);
    Place(Frame::Translate(Vec3(0, 0.88f, z + 0.01f)) * Frame::RotX(-28));
    m.Cone(0.1f, 0.26f, 8, false);
    Place(Frame());
    m.SetAtlas(kWhite);
    m.Ellipsoid(Vec3(0, 0.88f + 0.26f * std::cos(0.49f), z + 0.01f - 0.26f * std::sin(0.49f)),
                Vec3(0.04f, 0.04f, 0.04f), 6, 4);
    // Arms: the left holds the reins; the right one waves (its own joint).
    m.SetAtlas(kSuit);
    m.TubeBetween(Vec3(0.19f, 0.6f, z), Vec3(0.16f, 0.5f, z + 0.25f), 0.06f, 0.05f, 6, false);
    m.SetAtlas(kBlack);
    m.Ellipsoid(Vec3(0.1f, 0.5f, z + 0.27f), Vec3(0.04f, 0.04f, 0.045f), 5, 4);
    m.SetJoint(kArm);
    m.SetAtlas(kSuit);
    m.TubeBetween(Vec3(-0.19f, 0.62f, z + 0.1f - 0.1f), Vec3(-0.3f, 0.84f, z + 0.12f), 0.06f, 0.05f,
                  6, false);
    m.SetAtlas(kWhite);
    Ring(Vec3(-0.305f, 0.855f, z + 0.12f), 0.05f, 0.05f, 0.018f, 8, Vec3(1, 0, 0), Vec3(0, 0, 1));
    m.SetAtlas(kBlack);
    m.Ellipsoid(Vec3(-0.32f, 0.9f, z + 0.125f), Vec3(0.04f, 0.05f, 0.04f), 5, 4);
    m.SetAtlas(UVRect{});
}

void TeamMesh::Sack() {
    m.Group("sack of presents", 4);
    m.SetJoint(kSleigh);
    m.SetAtlas(kBurlap);
    m.Ellipsoid(Vec3(0.02f, 0.4f, -2.06f), Vec3(0.27f, 0.32f, 0.2f), 10, 7);
    m.TubeBetween(Vec3(0.02f, 0.66f, -2.06f), Vec3(0.05f, 0.82f, -2.02f), 0.1f, 0.14f, 8, false);
    m.SetAtlas(kGold);
    Ring(Vec3(0.035f, 0.72f, -2.04f), 0.1f, 0.1f, 0.018f, 8, Vec3(1, 0, 0), Vec3(0, 0, 1));
    // Presents peeping out of the sack, and two beside it.
    struct Box {
        Vec3 c, half;
        float yaw;
        int paper;
    };
    const Box boxes[] = {{{0.0f, 0.86f, -2.0f}, {0.07f, 0.06f, 0.07f}, 20, 0},
                         {{0.1f, 0.9f, -2.05f}, {0.05f, 0.08f, 0.05f}, -15, 1},
                         {{-0.08f, 0.84f, -2.07f}, {0.06f, 0.05f, 0.06f}, 40, 2},
                         {{0.22f, 0.12f, -1.95f}, {0.09f, 0.09f, 0.09f}, 10, 2},
                         {{-0.2f, 0.1f, -1.98f}, {0.1f, 0.08f, 0.08f}, -25, 0}};
    for (const Box& b : boxes) {
        m.SetAtlas(kPresents[b.paper]);
        Place(Frame::Translate(b.c) * Frame::RotY(b.yaw));
        m.Box(b.half * -1.0f, b.half);
    }
    Place(Frame());
    m.SetAtlas(UVRect{});
}

// Keys at every frame of the range; frame 26 repeats frame 2.
void TeamMesh::Skeleton() {
    for (const JointDef& j : kJoints) {
        MS3DModelDesc::Joint joint;
        joint.name = j.name;
        Vec3 rel = j.pivot;
        if (j.parent >= 0) {
            joint.parentName = kJoints[j.parent].name;
            rel = j.pivot - kJoints[j.parent].pivot;
        }
        rel = rel * kStoredScale;
        joint.position = VECTOR3D(rel.x, rel.y, rel.z);
        m.desc.joints.push_back(joint);
    }
    const float deg = kPi / 180;
    for (int f = kFirstFrame; f <= kLastFrame; ++f) {
        float p = 2 * kPi * float(f - kFirstFrame) / (kLastFrame - kFirstFrame);
        float time = f / kFps;
        auto rot = [&](Joint j, float x, float y, float z) {
            m.desc.joints[j].rotationKeys.push_back({time, VECTOR3D(x, y, z)});
        };
        auto move = [&](Joint j, float x, float y, float z) {
            m.desc.joints[j].translationKeys.push_back(
                {time, VECTOR3D(x * kStoredScale, y * kStoredScale, z * kStoredScale)});
        };
        // A bounding gallop: forelegs reach forward as the hind legs push back.  Positive
        // rotation about x swings a hanging leg backwards.
        float fore = -18 * deg + 42 * deg * std::sin(p);
        float hind = 14 * deg + 40 * deg * std::sin(p + 2.6f);
        rot(kLegFL, fore, 0, 0);
        rot(kLegFR, fore - 10 * deg * std::cos(p), 0, 0);
        rot(kLegHL, hind, 0, 0);
        rot(kLegHR, hind + 10 * deg * std::cos(p + 2.6f), 0, 0);
        rot(kBody, 5 * deg * std::sin(p + 1.2f), 0, 0);
        move(kBody, 0, 0.045f * std::sin(p + 0.4f), 0);
        rot(kHead, 9 * deg * std::sin(p - 0.9f) - 3 * deg, 0, 0);
        rot(kSleigh, 1.5f * deg * std::sin(p), 0, 2.0f * deg * std::sin(p * 2 + 0.5f) * 0.5f);
        move(kSleigh, 0, 0.02f * std::sin(p + 2.0f), 0);
        rot(kArm, 0, 0, 16 * deg * std::sin(p) - 8 * deg);
    }
}

MS3DModelDesc TeamMesh::Build() {
    for (int k = 0; k < 5; ++k)
        m.Material(std::vector<const char*>{"reindeer", "antlers and harness", "sleigh", "driver",
                                            "sack"}[k]);
    Place(Frame());
    Reindeer();
    AntlersAndHarness();
    Sleigh();
    Driver();
    Sack();
    Skeleton();
    m.desc.animationFps = kFps;
    m.desc.totalFrames = kLastFrame + 1;
    return m.desc;
}

// The atlas: fur, leather, gold, lacquer, the suit, skin, burlap and wrapping papers.
Image TeamAtlas() {
    Image img(256, 256);
    auto patch = [&](int col, int row, const std::function<Colour(float, float)>& f) {
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                img.at(col * 64 + x, row * 64 + y) = f(x / 63.0f, y / 63.0f);
    };
    auto fur = [](Colour base, uint32_t seed) {
        return [=](float u, float v) {
            float n = Fbm(u * 6, v * 24, 3, seed, 0);
            return base * (0.75f + 0.5f * n);
        };
    };
    patch(0, 0, fur(Hex(0x6b4328), 11));
    patch(1, 0, fur(Hex(0xb89a78), 12));
    patch(2, 0, fur(Hex(0x2a1c14), 13));
    patch(3, 0, [](float u, float v) {
        float n = Fbm(u * 8, v * 8, 3, 14, 0);
        float waves = 0.5f + 0.5f * std::sin((u * 10 + n * 3) * kPi);
        return Colour(0.92f, 0.93f, 0.95f) * (0.85f + 0.15f * waves);
    });
    patch(0, 1, [](float u, float v) {
        return Hex(0xc8b08a) * (0.8f + 0.3f * Fbm(u * 4, v * 12, 3, 15, 0));
    });
    patch(1, 1, [](float u, float v) {
        Colour c = Hex(0x8a1a14) * (0.85f + 0.25f * ValueNoise(u * 30, v * 4, 16, 0));
        if (std::fabs(v - 0.2f) < 0.03f || std::fabs(v - 0.8f) < 0.03f)
            c = Hex(0xd8b050);
        return c;
    });
    patch(2, 1, [](float u, float v) {
        float shine = 0.5f + 0.5f * std::sin((u + v) * 9);
        return MixColour(Hex(0xa87812), Hex(0xffe79a), shine);
    });
    patch(3, 1, [](float u, float v) { return Hex(0x141416) * (0.9f + 0.3f * u * v); });
    patch(0, 2, [](float u, float v) {
        Colour c = Hex(0xb3121c) * (0.9f + 0.15f * Fbm(u * 4, v * 4, 2, 17, 0));
        float scroll = std::sin(u * 18 + std::sin(v * 9) * 2) * std::sin(v * 14);
        if (scroll > 0.93f)
            c = Hex(0xf0c860);
        return c;
    });
    patch(1, 2, [](float u, float v) {
        return Hex(0x5a3420) * (0.75f + 0.4f * ValueNoise(u * 3, v * 30, 18, 0));
    });
    patch(2, 2, [](float u, float v) {
        return Hex(0xc4141c) * (0.85f + 0.2f * Fbm(u * 10, v * 10, 3, 19, 0));
    });
    patch(3, 2, [](float u, float v) { return Hex(0xf0c0a0) * (0.95f + 0.05f * u * v); });
    patch(0, 3, [](float u, float v) {
        float weave = 0.5f + 0.25f * std::sin(u * 90) + 0.25f * std::sin(v * 90);
        return Hex(0x8a6a42) * (0.75f + 0.25f * weave + 0.15f * Fbm(u * 4, v * 4, 2, 20, 0));
    });
    struct Paper {
        Colour paper, ribbon;
    };
    const Paper papers[3] = {{Hex(0xc81e2a), Hex(0xf2d060)},
                             {Hex(0x1e7a3a), Hex(0xe8283a)},
                             {Hex(0x2a4aa8), Hex(0xe8e8f0)}};
    for (int k = 0; k < 3; ++k) {
        Paper pp = papers[k];
        patch(1 + k, 3, [pp](float u, float v) {
            Colour c = pp.paper;
            if (int(u * 8 + v * 8) % 3 == 0)
                c = c * 0.85f;
            if (std::fabs(u - 0.5f) < 0.09f || std::fabs(v - 0.5f) < 0.09f)
                c = pp.ribbon;
            return c;
        });
    }
    return img;
}

} // namespace

ModelPackage BuildSleighTeam() {
    ModelPackage p;
    p.model = TeamMesh().Build();
    Image atlas = TeamAtlas();
    for (int k = 0; k < 5; ++k)
        p.textures.push_back({atlas, false, 0});
    return p;
}

} // namespace bake
