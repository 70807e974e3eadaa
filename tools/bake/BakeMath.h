// Small value types for the procedural generators: a float vector, a 3x3 transform frame,
// a seeded random generator and hash-based value noise.  Everything here is deterministic, so
// every bake of the same baker writes the same bytes.
#pragma once

#include <cmath>
#include <cstdint>

namespace bake {

constexpr float kPi = 3.14159265358979f;

struct Vec3 {
    float x = 0, y = 0, z = 0;
    Vec3() = default;
    Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator-() const { return {-x, -y, -z}; }
    Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vec3 operator*(Vec3 o) const { return {x * o.x, y * o.y, z * o.z}; }
    Vec3& operator+=(Vec3 o) { return *this = *this + o; }
};

inline float Dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Length(Vec3 v) {
    return std::sqrt(Dot(v, v));
}
inline Vec3 Normalized(Vec3 v) {
    float l = Length(v);
    return l > 0 ? v * (1.0f / l) : v;
}
inline Vec3 Lerp(Vec3 a, Vec3 b, float t) {
    return a + (b - a) * t;
}

inline float Clamp01(float v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}
inline float Mix(float a, float b, float t) {
    return a + (b - a) * t;
}
inline float SmoothStep(float e0, float e1, float x) {
    float t = Clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

// An affine frame: origin plus three axes (columns).  Apply maps local to parent space.
struct Frame {
    Vec3 o{0, 0, 0};
    Vec3 ax{1, 0, 0}, ay{0, 1, 0}, az{0, 0, 1};
    Vec3 Point(Vec3 p) const { return o + ax * p.x + ay * p.y + az * p.z; }
    Vec3 Dir(Vec3 d) const { return ax * d.x + ay * d.y + az * d.z; }
    // Normals transform with the inverse transpose; the frames used here are rotations
    // with per-axis scale, for which this is exact.
    Vec3 Normal(Vec3 n) const {
        auto inv = [](Vec3 a) {
            float l2 = Dot(a, a);
            return l2 > 0 ? a * (1.0f / l2) : a;
        };
        return Normalized(inv(ax) * n.x + inv(ay) * n.y + inv(az) * n.z);
    }
    Frame operator*(const Frame& c) const { // this after c
        Frame r;
        r.o = Point(c.o);
        r.ax = Dir(c.ax);
        r.ay = Dir(c.ay);
        r.az = Dir(c.az);
        return r;
    }
    static Frame Translate(Vec3 t) {
        Frame f;
        f.o = t;
        return f;
    }
    static Frame Scale(Vec3 s) {
        Frame f;
        f.ax = {s.x, 0, 0};
        f.ay = {0, s.y, 0};
        f.az = {0, 0, s.z};
        return f;
    }
    static Frame RotX(float deg) {
        float c = std::cos(deg * kPi / 180), s = std::sin(deg * kPi / 180);
        Frame f;
        f.ay = {0, c, s};
        f.az = {0, -s, c};
        return f;
    }
    static Frame RotY(float deg) {
        float c = std::cos(deg * kPi / 180), s = std::sin(deg * kPi / 180);
        Frame f;
        f.ax = {c, 0, -s};
        f.az = {s, 0, c};
        return f;
    }
    static Frame RotZ(float deg) {
        float c = std::cos(deg * kPi / 180), s = std::sin(deg * kPi / 180);
        Frame f;
        f.ax = {c, s, 0};
        f.ay = {-s, c, 0};
        return f;
    }
};

// splitmix64: small, fast and good enough for content.
class Rng {
  public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    float Uniform() { return (Next() >> 40) * (1.0f / 16777216.0f); }            // [0, 1)
    float Range(float lo, float hi) { return lo + (hi - lo) * Uniform(); }       // [lo, hi)
    int Int(int lo, int hi) { return lo + int(Next() % uint64_t(hi - lo + 1)); } // [lo, hi]
    bool Chance(float p) { return Uniform() < p; }
    float Gauss() {
        float u = Uniform() + 1e-7f, v = Uniform();
        return std::sqrt(-2 * std::log(u)) * std::cos(2 * kPi * v);
    }

  private:
    uint64_t state_;
};

// Hash of integer lattice coordinates to [0, 1).
inline float Hash(int x, int y, uint32_t seed = 0) {
    uint32_t h = uint32_t(x) * 0x8da6b343u ^ uint32_t(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return (h & 0xffffff) * (1.0f / 16777216.0f);
}

// Smooth value noise in [0, 1); `period` > 0 makes it tile every `period` lattice cells.
float ValueNoise(float x, float y, uint32_t seed, int period = 0);
// Fractal sum of `octaves` value noises, in [0, 1); tiles like ValueNoise when period > 0.
float Fbm(float x, float y, int octaves, uint32_t seed, int period = 0);

} // namespace bake
