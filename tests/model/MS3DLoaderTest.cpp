// Loading MS3D files: the published layout, header checks, early ends, index checks, scaling
// and the writer's round trip.
#include "ModelFixtures.h"
#include "TempDir.h"

#include <cstring>
#include <fstream>

using namespace modeltest;

namespace {

// Checks what every failed load must leave behind: all five counts at zero and every array pointer
// null, including the skeleton, which only InitialSetup builds.
void ExpectEmpty(const MS3D& m) {
    EXPECT_EQ(m.numVertices, 0);
    EXPECT_EQ(m.numTriangles, 0);
    EXPECT_EQ(m.numGroups, 0);
    EXPECT_EQ(m.numMaterials, 0);
    EXPECT_EQ(m.numJoints, 0);
    EXPECT_FALSE(m.vertices);
    EXPECT_FALSE(m.triangles);
    EXPECT_FALSE(m.groups);
    EXPECT_FALSE(m.materials);
    EXPECT_FALSE(m.joints);
    EXPECT_FALSE(m.skeleton);
}

std::vector<unsigned char> ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // Reads the whole file as raw bytes in binary mode, so the comparison below sees exactly what
    // is on disk.
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), {});
}

const std::string kPublished = std::string(TG_TEST_DATA_DIR) + "/model/published_v4.ms3d";

} // namespace

// A file laid out from the format's public description by an independent script.
TEST(MS3DLoad, ReadsPublishedFormatWithTrailingBlocks) {
    MS3D m;
    // The published file is 24 frames per second with 30 frames. Vertex 2's joint index of -1
    // marks a vertex that follows no joint, which the loader keeps as read rather than rejecting.
    ASSERT_TRUE(m.Load(kPublished.c_str()));
    EXPECT_EQ(m.numVertices, 3);
    EXPECT_EQ(m.numTriangles, 1);
    EXPECT_EQ(m.numGroups, 1);
    EXPECT_EQ(m.numMaterials, 1);
    EXPECT_EQ(m.numJoints, 2);
    const MS3D_VERTEX& v = m.vertices[0];
    EXPECT_EQ(v.position.x, 1.5f);
    EXPECT_EQ(v.position.y, -2.25f);
    EXPECT_EQ(v.position.z, 3.0f);
    EXPECT_EQ(v.jointIndex, 0);
    EXPECT_EQ(v.referenceCount, 1);
    EXPECT_EQ(m.vertices[2].jointIndex, -1);
    EXPECT_EQ(m.triangles[0].vertexIndices[2], 2);
    EXPECT_EQ(m.triangles[0].t[2], 1.0f);
    EXPECT_STREQ(m.groups[0].name, "Box01");
    EXPECT_EQ(m.groups[0].materialIndex, 0);
    EXPECT_STREQ(m.materials[0].name, "skin");
    EXPECT_STREQ(m.materials[0].texture, "skin.bmp");
    EXPECT_EQ(m.animationFps, 24.0f);
    EXPECT_EQ(m.totalFrames, 30);
    EXPECT_STREQ(m.joints[1].parentName, "root");
    EXPECT_EQ(m.joints[0].numRotationKeys, 2);
    EXPECT_EQ(m.joints[0].translationKeys[0].value.z, 3.0f);
    EXPECT_EQ(m.joints[1].position.x, 4.0f);
}

// The trailing blocks change nothing: the same model re-encoded without them loads the same.
TEST(MS3DLoad, TrailingBlocksAreIgnored) {
    MS3D withBlocks;
    ASSERT_TRUE(withBlocks.Load(kPublished.c_str()));
    // The model is re-encoded from what was loaded. These bytes must be a strict prefix of the
    // file, so everything the file holds beyond them is the trailing blocks, and the loader's
    // fields match the file's first bytes exactly.
    std::vector<unsigned char> core = Encode(DescribeMS3D(withBlocks));
    std::vector<unsigned char> file = ReadFile(kPublished);
    ASSERT_LT(core.size(), file.size());
    EXPECT_TRUE(std::equal(core.begin(), core.end(), file.begin()));
}

TEST(MS3DLoad, StreamIsLeftJustPastTheLastJoint) {
    std::vector<unsigned char> bytes = Encode(TwoJointModel());
    // One marker byte after the model. Reading it back next proves the loader consumed exactly the
    // model's bytes and no more.
    bytes.push_back(0xAB);
    std::istringstream stream(ToString(bytes), std::ios::binary);
    MS3D m;
    ASSERT_TRUE(m.LoadFromFStream(&stream));
    EXPECT_EQ(stream.get(), 0xAB);

    // A model cut short leaves the stream failed, as a short read does.
    bytes.resize(bytes.size() - 2);
    std::istringstream shortStream(ToString(bytes), std::ios::binary);
    MS3D cut;
    EXPECT_FALSE(cut.LoadFromFStream(&shortStream));
    EXPECT_TRUE(shortStream.fail());
}

TEST(MS3DLoad, RejectsBadHeaders) {
    // Byte offsets follow the header layout the cases rely on: magic characters at 0 through 9 and
    // the version at 10. Versions 2 and 5 are refused while 3 loads below.
    const std::vector<unsigned char> good = Encode(TwoJointModel());
    struct Case {
        const char* what;
        size_t offset;
        unsigned char value;
    } cases[] = {
        {"version 2", 10, 2},
        {"version 5", 10, 5},
        {"last magic character", 9, '1'},
        {"first magic character", 0, 'm'},
    };
    for (const Case& c : cases) {
        // Each case copies the good image and changes a single byte, so exactly one header field
        // is wrong.
        std::vector<unsigned char> bytes = good;
        bytes[c.offset] = c.value;
        MS3D m;
        EXPECT_FALSE(LoadBytes(&m, bytes)) << c.what;
        ExpectEmpty(m);
    }
    std::vector<unsigned char> v3 = good;
    v3[10] = 3;
    MS3D m;
    EXPECT_TRUE(LoadBytes(&m, v3)) << "version 3 is accepted";
}

// Cut the file after every byte: every prefix fails and leaves the model empty.
TEST(MS3DLoad, EveryTruncationFailsAndLeavesModelEmpty) {
    MS3DModelDesc d = TwoJointModel();
    // A material is added so that cuts falling inside the material block are covered as well.
    d.materials.push_back({"mat"});
    const std::vector<unsigned char> bytes = Encode(d);
    // Lengths run from 0 to size - 1: every strict prefix, the empty one included, must fail.
    for (size_t length = 0; length < bytes.size(); ++length) {
        MS3D m;
        EXPECT_FALSE(LoadBytes(&m, {bytes.begin(), bytes.begin() + length})) << length;
        ExpectEmpty(m);
    }
    // The uncut image loads, so the failures above come from the cut alone.
    MS3D m;
    EXPECT_TRUE(LoadBytes(&m, bytes));
}

TEST(MS3DLoad, RejectsBrokenIndices) {
    // The writer refuses these models, so the offending index is patched into the bytes.
    const MS3DModelDesc base = TwoJointModel();
    // The header is 14 bytes, followed by a 2-byte vertex count. A vertex is 1 flag byte, 12 bytes
    // of position, its joint index, then 1 more byte, so 15 bytes; vertex 0's joint index is at 14
    // + 2 + 1 + 12 = 29.
    const size_t vertexJoint = 14 + 2 + 1 + 12;            // vertex 0's joint index
    const size_t triangleVertex = 14 + 2 + 3 * 15 + 2 + 2; // triangle 0's first vertex
    // After three vertices come the triangle count and a triangle of 70 bytes. Then come the group
    // count, the group's flag byte, its 32-byte name and its 2-byte triangle count, putting the
    // first triangle index at 14 + 2 + 45 + 2 + 70 + 2 + 1 + 32 + 2 = 170.
    const size_t groupTriangle = 14 + 2 + 3 * 15 + 2 + 70 + 2 + 1 + 32 + 2;
    struct Case {
        const char* what;
        size_t offset;
        unsigned char value;
    } cases[] = {
        {"joint index = numJoints", vertexJoint, 2},
        {"joint index -2", vertexJoint, 0xFE},
        {"vertex index = numVertices", triangleVertex, 3},
        {"triangle index = numTriangles", groupTriangle, 1},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes = Encode(base);
        // Each patched value is just past the valid range: joint 2 of 2 joints, 0xFE read as the
        // signed index -2, vertex 3 of 3, and triangle 1 of 1. The indices' other bytes are
        // already 0 in this model.
        bytes[c.offset] = c.value;
        MS3D m;
        EXPECT_FALSE(LoadBytes(&m, bytes)) << c.what;
        ExpectEmpty(m);
    }
}

TEST(MS3DLoad, MissingFileFails) {
    // The temp directory is empty, so the file is absent. A null path must fail too, and neither
    // call may leave anything allocated.
    tgtest::TempDir dir;
    MS3D m;
    EXPECT_FALSE(m.Load(dir.File("absent.ms3d").c_str()));
    EXPECT_FALSE(m.Load(nullptr));
    ExpectEmpty(m);
}

// Full fields have no terminator: every byte is a character of the name.
TEST(MS3DLoad, FullLengthNamesKeepEveryCharacter) {
    MS3DModelDesc d = TwoJointModel();
    // Every name fills its whole field: 32 bytes for group, material and joint names, and 128 for
    // the texture and alpha map. A loader that reserved the last byte for a terminator would lose
    // the final 'G', 'A' or repeated character.
    d.groups[0].name = std::string(31, 'g') + "G";
    d.materials.push_back({std::string(32, 'm')});
    d.materials[0].texture = std::string(128, 't');
    d.materials[0].alphaMap = std::string(127, 'a') + "A";
    d.joints[0].name = std::string(32, 'r');
    d.joints[1].parentName = d.joints[0].name;
    MS3D m;
    ASSERT_TRUE(LoadBytes(&m, Encode(d)));
    EXPECT_EQ(std::string(m.groups[0].name), d.groups[0].name);
    EXPECT_EQ(std::string(m.materials[0].name), d.materials[0].name);
    EXPECT_EQ(std::string(m.materials[0].texture), d.materials[0].texture);
    EXPECT_EQ(std::string(m.materials[0].alphaMap), d.materials[0].alphaMap);
    EXPECT_EQ(std::string(m.joints[0].name), d.joints[0].name);
    EXPECT_EQ(std::string(m.joints[1].parentName), d.joints[0].name);
    // Re-encoding the loaded model reproduces the written bytes, so no full-width field was
    // shortened on the way.
    EXPECT_EQ(Encode(DescribeMS3D(m)), Encode(d));
}

TEST(MS3DLoad, GroupWithoutTrianglesAndModelWithoutJoints) {
    // This model has one vertex, no triangles, one group with an empty triangle list and material
    // -1, and no joints. Setup then builds no skeleton and does not move the vertex.
    MS3DModelDesc d;
    d.vertices.push_back({{1, 2, 3}});
    d.groups.push_back({"empty", {}, -1});
    MS3D m;
    ASSERT_TRUE(LoadBytes(&m, Encode(d)));
    EXPECT_EQ(m.groups[0].numTriangles, 0);
    m.InitialSetup();
    EXPECT_FALSE(m.skeleton);
    EXPECT_EQ(m.vertices[0].position.y, 2.0f);
}

TEST(MS3DLoad, ScaleTouchesPositionsAndTranslationKeysOnly) {
    MS3DModelDesc d = TwoJointModel();
    d.joints[0].translationKeys = {{1.0f, {2, 4, 6}}};
    MS3D m;
    ASSERT_TRUE(LoadBytes(&m, Encode(d)));
    // Scaling by 0.5 halves positions: vertex 1's y goes from 6 to 3 and the child joint's y from
    // 5 to 2.5. The translation key (2,4,6) becomes (1,2,3), while key times, rotation keys and
    // normals keep their values.
    m.Scale(0.5f);
    EXPECT_EQ(m.vertices[1].position.y, 3.0f);
    EXPECT_EQ(m.joints[1].position.y, 2.5f);
    const MS3D_KEYFRAME& key = m.joints[0].translationKeys[0];
    EXPECT_EQ(key.time, 1.0f);
    EXPECT_EQ(key.value.x, 1.0f);
    EXPECT_EQ(key.value.y, 2.0f);
    EXPECT_EQ(key.value.z, 3.0f);
    EXPECT_EQ(m.joints[0].rotationKeys[1].value.z, kHalfPi);
    EXPECT_EQ(m.triangles[0].normals[0].x, 1.0f);
}

TEST(MS3DWriter, RoundTripIsExact) {
    MS3DModelDesc d = TwoJointModel();
    // Fields are set away from their defaults (material mode 3, a second group with flags 2
    // listing triangle 0 twice, vertex flags 7, smoothing group 9), so the byte comparison proves
    // each one survives loading.
    d.materials.push_back({"bark"});
    d.materials[0].texture = "bark.tga";
    d.materials[0].mode = 3;
    d.groups.push_back({"second", {0, 0}, 0, 2});
    d.vertices[2].flags = 7;
    d.triangles[0].smoothingGroup = 9;
    const std::vector<unsigned char> bytes = Encode(d);
    MS3D m;
    ASSERT_TRUE(LoadBytes(&m, bytes));
    EXPECT_EQ(m.numGroups, 2);
    EXPECT_EQ(m.groups[1].flags, 2);
    EXPECT_EQ(m.groups[1].numTriangles, 2);
    EXPECT_STREQ(m.materials[0].texture, "bark.tga");
    EXPECT_EQ(m.joints[1].translationKeys[1].value.z, 3.0f);
    EXPECT_EQ(Encode(DescribeMS3D(m)), bytes);
}

TEST(MS3DWriter, RefusesWhatTheLoaderWouldReject) {
    struct Case {
        const char* what;
        void (*breakIt)(MS3DModelDesc&);
    } cases[] = {
        {"vertex joint", [](MS3DModelDesc& d) { d.vertices[0].jointIndex = 2; }},
        {"triangle vertex", [](MS3DModelDesc& d) { d.triangles[0].vertexIndices[1] = 3; }},
        {"group triangle", [](MS3DModelDesc& d) { d.groups[0].triangles = {1}; }},
        {"group name", [](MS3DModelDesc& d) { d.groups[0].name = std::string(33, 'g'); }},
        {"joint name", [](MS3DModelDesc& d) { d.joints[0].name = std::string(40, 'j'); }},
        {"vertex count", [](MS3DModelDesc& d) { d.vertices.resize(65536); }},
    };
    // Each case breaks one rule: an index one past its range, a 33-character group name for a
    // 32-byte field, a 40-character joint name, or 65536 vertices where the count holds at most
    // 65535. The writer must fail with a message and leave the pre-filled output untouched at 3
    // bytes.
    for (const Case& c : cases) {
        MS3DModelDesc d = TwoJointModel();
        c.breakIt(d);
        std::vector<unsigned char> out = {1, 2, 3};
        std::string error;
        EXPECT_FALSE(EncodeMS3D(d, &out, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_EQ(out.size(), 3u) << c.what;
    }
}

TEST(MS3DWriter, WritesFiles) {
    tgtest::TempDir dir;
    ASSERT_TRUE(WriteMS3DFile(TwoJointModel(), dir.File("m.ms3d")));
    MS3D m;
    ASSERT_TRUE(m.Load(dir.File("m.ms3d").c_str()));
    EXPECT_EQ(m.numJoints, 2);
    // Writing into a directory that does not exist fails instead of creating it.
    EXPECT_FALSE(WriteMS3DFile(TwoJointModel(), dir.File("missing/m.ms3d")));
}
