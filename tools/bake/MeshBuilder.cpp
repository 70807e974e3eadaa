#include "MeshBuilder.h"

#include <cstring>
#include <stdexcept>

namespace bake {

namespace {
VECTOR3D V(Vec3 v) {
    return VECTOR3D(v.x, v.y, v.z);
}
Vec3 FromV(const VECTOR3D& v) {
    return Vec3(v.x, v.y, v.z);
}
} // namespace

int MeshBuilder::Group(const std::string& name, int material) {
    MS3DModelDesc::Group g;
    g.name = name.substr(0, 31);
    g.materialIndex = int8_t(material);
    desc.groups.push_back(g);
    group_ = int(desc.groups.size()) - 1;
    return group_;
}

int MeshBuilder::Material(const std::string& name) {
    MS3DModelDesc::Material m;
    m.name = name.substr(0, 31);
    desc.materials.push_back(m);
    return int(desc.materials.size()) - 1;
}

int MeshBuilder::Vertex(Vec3 p) {
    Vec3 w = frame_.Point(p);
    char key[sizeof(float) * 3 + sizeof(int)];
    std::memcpy(key, &w.x, 4);
    std::memcpy(key + 4, &w.y, 4);
    std::memcpy(key + 8, &w.z, 4);
    std::memcpy(key + 12, &joint_, 4);
    auto found = shared_.find(std::string(key, sizeof key));
    if (found != shared_.end())
        return found->second;
    if (desc.vertices.size() >= 65535)
        throw std::runtime_error("model exceeds 65535 vertices");
    MS3DModelDesc::Vertex v;
    v.position = V(w);
    v.jointIndex = int8_t(joint_);
    desc.vertices.push_back(v);
    int index = int(desc.vertices.size()) - 1;
    shared_.emplace(std::string(key, sizeof key), index);
    return index;
}

void MeshBuilder::Tri(int a, int b, int c, Vec3 na, Vec3 nb, Vec3 nc, UV ua, UV ub, UV uc) {
    if (group_ < 0)
        throw std::runtime_error("triangle outside a group");
    if (desc.triangles.size() >= 65535)
        throw std::runtime_error("model exceeds 65535 triangles");
    Vec3 wa = frame_.Normal(na), wb = frame_.Normal(nb), wc = frame_.Normal(nc);
    Vec3 pa = FromV(desc.vertices[a].position), pb = FromV(desc.vertices[b].position),
         pc = FromV(desc.vertices[c].position);
    Vec3 geometric = Cross(pb - pa, pc - pa);
    if (Dot(geometric, wa + wb + wc) < 0) {
        std::swap(b, c);
        std::swap(wb, wc);
        std::swap(ub, uc);
    }
    MS3DModelDesc::Triangle t;
    t.vertexIndices = {uint16_t(a), uint16_t(b), uint16_t(c)};
    t.normals = {V(wa * normalScale_), V(wb * normalScale_), V(wc * normalScale_)};
    t.s = {atlas_.S(ua.s), atlas_.S(ub.s), atlas_.S(uc.s)};
    t.t = {atlas_.T(ua.t), atlas_.T(ub.t), atlas_.T(uc.t)};
    t.groupIndex = uint8_t(group_ & 255);
    desc.groups[group_].triangles.push_back(uint16_t(desc.triangles.size()));
    desc.triangles.push_back(t);
}

void MeshBuilder::Quad(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, Vec3 n, UV u0, UV u1, UV u2, UV u3) {
    int a = Vertex(p0), b = Vertex(p1), c = Vertex(p2), d = Vertex(p3);
    Tri(a, b, c, n, n, n, u0, u1, u2);
    Tri(a, c, d, n, n, n, u0, u2, u3);
}

void MeshBuilder::TwoSidedQuad(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, UV u0, UV u1, UV u2, UV u3) {
    Vec3 n = Normalized(Cross(p1 - p0, p2 - p0));
    Quad(p0, p1, p2, p3, n, u0, u1, u2, u3);
    Quad(p0, p1, p2, p3, -n, u0, u1, u2, u3);
}

void MeshBuilder::Box(Vec3 lo, Vec3 hi, int faces) {
    Vec3 c[8];
    for (int i = 0; i < 8; ++i)
        c[i] = Vec3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
    int idx[8];
    for (int i = 0; i < 8; ++i)
        idx[i] = Vertex(c[i]);
    // Corner lists per face, starting bottom-left as seen from outside.
    struct Face {
        int bit, a, b, cc, d;
        Vec3 n;
    };
    const Face fs[6] = {{1, 4, 0, 2, 6, {-1, 0, 0}},  {2, 1, 5, 7, 3, {1, 0, 0}},
                        {4, 4, 5, 1, 0, {0, -1, 0}},  {8, 2, 3, 7, 6, {0, 1, 0}},
                        {16, 0, 1, 3, 2, {0, 0, -1}}, {32, 5, 4, 6, 7, {0, 0, 1}}};
    for (const Face& f : fs) {
        if (!(faces & f.bit))
            continue;
        UV u0{0, 1}, u1{1, 1}, u2{1, 0}, u3{0, 0};
        Tri(idx[f.a], idx[f.b], idx[f.cc], f.n, f.n, f.n, u0, u1, u2);
        Tri(idx[f.a], idx[f.cc], idx[f.d], f.n, f.n, f.n, u0, u2, u3);
    }
}

void MeshBuilder::Ellipsoid(Vec3 c, Vec3 r, int slices, int stacks) {
    std::vector<int> ids;
    std::vector<Vec3> normals;
    for (int j = 0; j <= stacks; ++j) {
        float th = kPi * j / stacks;
        for (int i = 0; i <= slices; ++i) {
            float ph = 2 * kPi * i / slices;
            Vec3 d(std::sin(th) * std::cos(ph), std::cos(th), std::sin(th) * std::sin(ph));
            ids.push_back(Vertex(c + d * r));
            normals.push_back(Normalized(Vec3(d.x / r.x, d.y / r.y, d.z / r.z)));
        }
    }
    int row = slices + 1;
    for (int j = 0; j < stacks; ++j)
        for (int i = 0; i < slices; ++i) {
            int a = j * row + i, b = a + 1, cc = a + row + 1, d = a + row;
            UV ua{float(i) / slices, float(j) / stacks}, ub{float(i + 1) / slices, ua.t},
                uc{ub.s, float(j + 1) / stacks}, ud{ua.s, uc.t};
            if (j > 0)
                Tri(ids[a], ids[b], ids[cc], normals[a], normals[b], normals[cc], ua, ub, uc);
            if (j < stacks - 1)
                Tri(ids[a], ids[cc], ids[d], normals[a], normals[cc], normals[d], ua, uc, ud);
        }
}

void MeshBuilder::Tube(float r0, float r1, float h, int slices, bool capBottom, bool capTop) {
    std::vector<int> lo, hi;
    float slope = (r0 - r1) / h;
    for (int i = 0; i <= slices; ++i) {
        float ph = 2 * kPi * i / slices;
        Vec3 d(std::cos(ph), 0, std::sin(ph));
        lo.push_back(Vertex(d * r0));
        hi.push_back(Vertex(d * r1 + Vec3(0, h, 0)));
    }
    for (int i = 0; i < slices; ++i) {
        float p0 = 2 * kPi * i / slices, p1 = 2 * kPi * (i + 1) / slices;
        Vec3 n0 = Normalized(Vec3(std::cos(p0), slope, std::sin(p0)));
        Vec3 n1 = Normalized(Vec3(std::cos(p1), slope, std::sin(p1)));
        UV a{float(i) / slices, 1}, b{float(i + 1) / slices, 1}, c{b.s, 0}, d{a.s, 0};
        Tri(lo[i], lo[i + 1], hi[i + 1], n0, n1, n1, a, b, c);
        Tri(lo[i], hi[i + 1], hi[i], n0, n1, n0, a, c, d);
    }
    auto cap = [&](float y, float r, Vec3 n) {
        int centre = Vertex(Vec3(0, y, 0));
        for (int i = 0; i < slices; ++i) {
            float p0 = 2 * kPi * i / slices, p1 = 2 * kPi * (i + 1) / slices;
            int a = Vertex(Vec3(std::cos(p0) * r, y, std::sin(p0) * r));
            int b = Vertex(Vec3(std::cos(p1) * r, y, std::sin(p1) * r));
            Tri(centre, a, b, n, n, n, UV{0.5f, 0.5f},
                UV{0.5f + 0.5f * std::cos(p0), 0.5f + 0.5f * std::sin(p0)},
                UV{0.5f + 0.5f * std::cos(p1), 0.5f + 0.5f * std::sin(p1)});
        }
    };
    if (capBottom && r0 > 0)
        cap(0, r0, Vec3(0, -1, 0));
    if (capTop && r1 > 0)
        cap(h, r1, Vec3(0, 1, 0));
}

void MeshBuilder::Cone(float r, float h, int slices, bool capBottom) {
    int apex = Vertex(Vec3(0, h, 0));
    std::vector<int> ring;
    for (int i = 0; i <= slices; ++i) {
        float ph = 2 * kPi * i / slices;
        ring.push_back(Vertex(Vec3(std::cos(ph) * r, 0, std::sin(ph) * r)));
    }
    float slope = r / h;
    for (int i = 0; i < slices; ++i) {
        float p0 = 2 * kPi * i / slices, p1 = 2 * kPi * (i + 1) / slices, pm = (p0 + p1) / 2;
        Vec3 n0 = Normalized(Vec3(std::cos(p0), slope, std::sin(p0)));
        Vec3 n1 = Normalized(Vec3(std::cos(p1), slope, std::sin(p1)));
        Vec3 nm = Normalized(Vec3(std::cos(pm), slope, std::sin(pm)));
        Tri(ring[i], ring[i + 1], apex, n0, n1, nm, UV{float(i) / slices, 1},
            UV{float(i + 1) / slices, 1}, UV{(i + 0.5f) / slices, 0});
        if (capBottom) {
            int centre = Vertex(Vec3(0, 0, 0));
            Vec3 d(0, -1, 0);
            Tri(centre, ring[i + 1], ring[i], d, d, d, UV{0.5f, 0.5f}, UV{1, 1}, UV{0, 1});
        }
    }
}

void MeshBuilder::TubeBetween(Vec3 a, Vec3 b, float r0, float r1, int slices, bool caps) {
    Vec3 d = b - a;
    float len = Length(d);
    if (len <= 0)
        return;
    Vec3 ay = d * (1 / len);
    Vec3 helper = std::fabs(ay.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
    Vec3 ax = Normalized(Cross(helper, ay));
    Vec3 az = Cross(ax, ay);
    Frame saved = frame_;
    Frame local;
    local.o = a;
    local.ax = ax;
    local.ay = ay;
    local.az = az;
    frame_ = saved * local;
    Tube(r0, r1, len, slices, caps, caps);
    frame_ = saved;
}

} // namespace bake
