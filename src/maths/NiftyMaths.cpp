// Every operation follows one precision rule: float arithmetic unless the header says
// "double", in which case inputs are widened and each component is rounded once at the end.
#include "maths/NiftyMaths.h"

#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kRadToDeg = 57.29577951308232;

// degrees * pi / 180, evaluated in that order so every caller rounds the same way.
double Radians(double degrees) {
    return degrees * kPi / 180.0;
}

// Wraps an angle (degrees, already rounded to float) into [0, 360).  Adding 360 to a tiny
// negative angle can round up to exactly 360.0f; that value is the same direction as 0 and
// must not leave the promised range.
float WrapDegrees(float degrees) {
    float wrapped = static_cast<float>(clamp(degrees, 0.0, 360.0));
    return wrapped >= 360.0f ? 0.0f : wrapped;
}

} // namespace

// ---- Value helpers ----

VECTOR3D MakePoint(float x, float y, float z) {
    return VECTOR3D(x, y, z);
}

double clamp(double value, double low, double high) {
    // The step is high itself, not high - low: with low 0 this is a plain wrap.
    while (low > value)
        value += high;
    while (value >= high)
        value -= high;
    return value;
}

// ---- VECTOR3D members ----

void VECTOR3D::Normalize() {
    float length = std::sqrt(x * x + y * y + z * z);
    if (length == 0.0f)
        return;
    x /= length;
    y /= length;
    z /= length;
}

VECTOR3D VECTOR3D::operator/(float s) const {
    return VECTOR3D(x / s, y / s, z / s);
}

// ---- Vectors ----

VECTOR3D AddVectors(VECTOR3D a, VECTOR3D b) {
    return VECTOR3D(a.x + b.x, a.y + b.y, a.z + b.z);
}

VECTOR3D SubtractVectors(VECTOR3D a, VECTOR3D b) {
    return VECTOR3D(a.x - b.x, a.y - b.y, a.z - b.z);
}

VECTOR3D MultiplyVectors(VECTOR3D a, VECTOR3D b) {
    return VECTOR3D(a.x * b.x, a.y * b.y, a.z * b.z);
}

VECTOR3D DivideVectors(VECTOR3D a, VECTOR3D b) {
    return VECTOR3D(a.x / b.x, a.y / b.y, a.z / b.z);
}

VECTOR3D ScaleVector(VECTOR3D v, double s) {
    return VECTOR3D(static_cast<float>(v.x * s), static_cast<float>(v.y * s),
                    static_cast<float>(v.z * s));
}

double VectorDotProduct(VECTOR3D a, VECTOR3D b) {
    float sum = a.x * b.x + a.y * b.y + a.z * b.z;
    return sum;
}

VECTOR3D VectorCrossProduct(VECTOR3D a, VECTOR3D b) {
    return VECTOR3D(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

double VectorLength(VECTOR3D v) {
    float sum = v.x * v.x + v.y * v.y + v.z * v.z;
    return std::sqrt(static_cast<double>(sum));
}

double VectorLengthNOSQRT(VECTOR3D v) {
    float sum = v.x * v.x + v.y * v.y + v.z * v.z;
    return sum;
}

double DistanceBetweenVectors(VECTOR3D a, VECTOR3D b) {
    float dx = a.x - b.x;
    float dy = a.y - b.y;
    float dz = a.z - b.z;
    float sum = dx * dx + dy * dy + dz * dz;
    return sum;
}

bool CompareVectors(VECTOR3D a, VECTOR3D b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

VECTOR3D NormalizeVector(VECTOR3D v) {
    double x = v.x;
    double y = v.y;
    double z = v.z;
    double length = std::sqrt(x * x + y * y + z * z);
    return VECTOR3D(static_cast<float>(x / length), static_cast<float>(y / length),
                    static_cast<float>(z / length));
}

VECTOR3D CalculateNormal(VECTOR3D p1, VECTOR3D p2, VECTOR3D p3) {
    return VectorCrossProduct(SubtractVectors(p1, p2), SubtractVectors(p2, p3));
}

void Rotate(VECTOR3D* v, float ax, float ay, float az) {
    if (ax == 0.0f && ay == 0.0f && az == 0.0f)
        return;
    const float rx = static_cast<float>(Radians(ax));
    const float ry = static_cast<float>(Radians(ay));
    const float rz = static_cast<float>(Radians(az));
    if (ax != 0.0f) {
        double c = std::cos(static_cast<double>(rx));
        double s = std::sin(static_cast<double>(rx));
        double y = v->y;
        double z = v->z;
        v->y = static_cast<float>(c * y - s * z);
        v->z = static_cast<float>(s * y + c * z);
    }
    if (ay != 0.0f) {
        double c = std::cos(static_cast<double>(ry));
        double s = std::sin(static_cast<double>(ry));
        double x = v->x;
        double z = v->z;
        v->x = static_cast<float>(c * x + s * z);
        v->z = static_cast<float>(c * z - s * x);
    }
    if (az != 0.0f) {
        double c = std::cos(static_cast<double>(rz));
        double s = std::sin(static_cast<double>(rz));
        double x = v->x;
        double y = v->y;
        v->x = static_cast<float>(c * x - s * y);
        v->y = static_cast<float>(s * x + c * y);
    }
}

VECTOR3D AngleBetweenVectors(VECTOR3D a, VECTOR3D b) {
    VECTOR3D d = SubtractVectors(b, a);
    if (std::fabs(d.x) < 1.0f)
        d.x = static_cast<float>(d.x + 0.1);
    if (CompareVectors(a, b))
        d.z += 1.0f;
    const double length = VectorLength(d);

    // (0, 0, 1) x d, made unit length unless it vanished.
    double axisX = -d.y;
    double axisY = d.x;
    const double axisLength = std::sqrt(axisX * axisX + axisY * axisY);
    if (axisLength != 0.0) {
        axisX /= axisLength;
        axisY /= axisLength;
    }
    const double angle = std::acos(d.z / length) * 180.0 / kPi;
    return VECTOR3D(static_cast<float>(axisX * angle), static_cast<float>(axisY * angle), 0.0f);
}

MATRIX MatrixAngleBetweenVectors(VECTOR3D a, VECTOR3D b) {
    VECTOR3D d = SubtractVectors(a, b);
    if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f)
        d.z = 1.0f;
    const VECTOR3D f = NormalizeVector(d);
    // Looking straight up or down, world-up is parallel to f; pick a horizontal one instead.
    const VECTOR3D up =
        (f.x == 0.0f && f.z == 0.0f) ? MakePoint(-f.y, 0.0f, 0.0f) : MakePoint(0.0f, 1.0f, 0.0f);
    const VECTOR3D s = NormalizeVector(VectorCrossProduct(up, f));
    const VECTOR3D u = NormalizeVector(VectorCrossProduct(s, f));

    MATRIX r;
    r.m[0] = s.x;
    r.m[1] = s.y;
    r.m[2] = s.z;
    r.m[4] = -u.x;
    r.m[5] = -u.y;
    r.m[6] = -u.z;
    r.m[8] = f.x;
    r.m[9] = f.y;
    r.m[10] = f.z;
    return r;
}

// ---- Matrices ----

MATRIX MultiplyMatrix(MATRIX a, MATRIX b) {
    MATRIX r;
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += a.m[k * 4 + i] * b.m[j * 4 + k];
            r.m[j * 4 + i] = sum;
        }
    }
    return r;
}

MATRIX AddMatrix(MATRIX a, MATRIX b) {
    MATRIX r;
    for (int i = 0; i < 16; ++i)
        r.m[i] = a.m[i] + b.m[i];
    return r;
}

MATRIX SubtractMatrix(MATRIX a, MATRIX b) {
    MATRIX r;
    for (int i = 0; i < 16; ++i)
        r.m[i] = a.m[i] - b.m[i];
    return r;
}

MATRIX TransposeMatrix(MATRIX a) {
    MATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[j * 4 + i] = a.m[i * 4 + j];
    return r;
}

VECTOR3D MatrixRotatePoint(MATRIX m, VECTOR3D p) {
    const double x = p.x, y = p.y, z = p.z;
    return VECTOR3D(static_cast<float>(m.m[0] * x + m.m[4] * y + m.m[8] * z),
                    static_cast<float>(m.m[1] * x + m.m[5] * y + m.m[9] * z),
                    static_cast<float>(m.m[2] * x + m.m[6] * y + m.m[10] * z));
}

VECTOR3D MatrixInverseRotatePoint(MATRIX m, VECTOR3D p) {
    const double x = p.x, y = p.y, z = p.z;
    return VECTOR3D(static_cast<float>(m.m[0] * x + m.m[1] * y + m.m[2] * z),
                    static_cast<float>(m.m[4] * x + m.m[5] * y + m.m[6] * z),
                    static_cast<float>(m.m[8] * x + m.m[9] * y + m.m[10] * z));
}

VECTOR3D MatrixTranslatePoint(MATRIX m, VECTOR3D p) {
    return VECTOR3D(static_cast<float>(p.x + m.m[12]), static_cast<float>(p.y + m.m[13]),
                    static_cast<float>(p.z + m.m[14]));
}

VECTOR3D MatrixInverseTranslatePoint(MATRIX m, VECTOR3D p) {
    return VECTOR3D(static_cast<float>(p.x - m.m[12]), static_cast<float>(p.y - m.m[13]),
                    static_cast<float>(p.z - m.m[14]));
}

VECTOR3D MatrixPointMultiply(MATRIX m, VECTOR3D p) {
    const double x = p.x, y = p.y, z = p.z;
    return VECTOR3D(static_cast<float>(m.m[0] * x + m.m[4] * y + m.m[8] * z + m.m[12]),
                    static_cast<float>(m.m[1] * x + m.m[5] * y + m.m[9] * z + m.m[13]),
                    static_cast<float>(m.m[2] * x + m.m[6] * y + m.m[10] * z + m.m[14]));
}

MATRIX MatrixFromAngle(VECTOR3D angles) {
    const double alpha = Radians(angles.x);
    const double beta = Radians(angles.y);
    const double gamma = Radians(angles.z);
    const double ca = std::cos(alpha), sa = std::sin(alpha);
    const double cb = std::cos(beta), sb = std::sin(beta);
    const double cg = std::cos(gamma), sg = std::sin(gamma);

    MATRIX r; // identity: 3, 7, 11, 12, 13, 14 are 0 and 15 is 1
    r.m[0] = cb * cg;
    r.m[1] = -cb * sg;
    r.m[2] = -sb;
    r.m[4] = ca * sg - sa * sb * cg;
    r.m[5] = sa * sb * sg + ca * cg;
    r.m[6] = -sa * cb;
    r.m[8] = ca * sb * cg + sa * sg;
    r.m[9] = sa * cg - ca * sb * sg;
    r.m[10] = ca * cb;
    return r;
}

VECTOR3D AngleFromMatrix(MATRIX m) {
    const float beta = static_cast<float>(-std::asin(m.m[2]));
    const double cb = std::cos(static_cast<double>(beta));
    double alpha;
    double gamma;
    if (std::fabs(cb) > 0.005) {
        alpha = std::atan2(-m.m[6] / cb, m.m[10] / cb);
        gamma = std::atan2(-m.m[1] / cb, m.m[0] / cb);
    } else {
        // Looking straight along y: only the sum of the two rolls is defined.
        alpha = 0.0;
        gamma = std::atan2(m.m[4], m.m[5]);
    }
    return VECTOR3D(WrapDegrees(static_cast<float>(alpha * kRadToDeg)),
                    WrapDegrees(static_cast<float>(beta * kRadToDeg)),
                    WrapDegrees(static_cast<float>(gamma * kRadToDeg)));
}

// ---- Quaternions ----

QUAT InverseQuat(QUAT q) {
    return QUAT(-q.x, -q.y, -q.z, q.w);
}

QUAT MultiplyQuats(QUAT a, QUAT b) {
    QUAT r;
    r.w = a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z;
    r.x = a.w * b.x + b.w * a.x + a.y * b.z - a.z * b.y;
    r.y = a.w * b.y + b.w * a.y + a.z * b.x - a.x * b.z;
    r.z = a.w * b.z + b.w * a.z + a.x * b.y - a.y * b.x;
    return r;
}

QUAT RotationToQuat(VECTOR3D angles) {
    const double hx = Radians(angles.x) / 2.0;
    const double hy = Radians(angles.y) / 2.0;
    const double hz = Radians(angles.z) / 2.0;
    const double sx = std::sin(hx), cx = std::cos(hx);
    const double sy = std::sin(hy), cy = std::cos(hy);
    const double sz = std::sin(hz), cz = std::cos(hz);
    QUAT r;
    r.x = cz * sx * cy - sz * cx * sy;
    r.y = cz * cx * sy + sz * sx * cy;
    r.z = sz * cx * cy - cz * sx * sy;
    r.w = cz * cx * cy + sz * sx * sy;
    return r;
}

QUAT AxisAndAngleToQuat(VECTOR3D axis, double angle) {
    const double s = std::sin(angle / 2.0);
    return QUAT(axis.x * s, axis.y * s, axis.z * s, std::cos(angle / 2.0));
}

MATRIX QuatToRotationMatrix(QUAT q) {
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    MATRIX r;
    r.m[0] = 1.0 - 2.0 * (y * y + z * z);
    r.m[1] = 2.0 * (x * y + z * w);
    r.m[2] = 2.0 * (x * z - y * w);
    r.m[4] = 2.0 * (x * y - z * w);
    r.m[5] = 1.0 - 2.0 * (x * x + z * z);
    r.m[6] = 2.0 * (y * z + x * w);
    r.m[8] = 2.0 * (x * z + y * w);
    r.m[9] = 2.0 * (y * z - x * w);
    r.m[10] = 1.0 - 2.0 * (x * x + y * y);
    return r;
}

QUAT QuatFromMatrix(MATRIX m) {
    const double* e = m.m;
    const double trace = e[0] + e[5] + e[10];
    QUAT q;
    if (trace > 0.0) {
        const double s = std::sqrt(trace + 1.0);
        const double f = 0.5 / s;
        q.w = s / 2.0;
        q.x = (e[6] - e[9]) * f;
        q.y = (e[8] - e[2]) * f;
        q.z = (e[1] - e[4]) * f;
        return q;
    }
    // Build from the largest diagonal element to keep the root well away from 0.
    int i = e[5] > e[0] ? 1 : 0;
    if (e[10] > e[5 * i])
        i = 2;
    const int j = (i + 1) % 3;
    const int k = (j + 1) % 3;
    const double s = std::sqrt(e[5 * i] - (e[5 * j] + e[5 * k]) + 1.0);
    const double f = s != 0.0 ? 0.5 / s : 0.0;
    double v[3];
    v[i] = s / 2.0;
    v[j] = (e[4 * i + j] + e[4 * j + i]) * f;
    v[k] = (e[4 * i + k] + e[4 * k + i]) * f;
    q.x = v[0];
    q.y = v[1];
    q.z = v[2];
    q.w = (e[4 * j + k] - e[4 * k + j]) * f;
    return q;
}

QUAT QuatSlerp(QUAT* a, QUAT* b, double t) {
    QUAT to = *b;
    double cosTheta = a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
    if (cosTheta < 0.0) {
        // Take the shorter arc: -b is the same rotation as b.
        cosTheta = -cosTheta;
        to = QUAT(-b->x, -b->y, -b->z, -b->w);
    }
    double k0;
    double k1;
    if (1.0 - cosTheta > 0.00001) {
        const double theta = std::acos(cosTheta);
        const double sinTheta = std::sin(theta);
        k0 = std::sin((1.0 - t) * theta) / sinTheta;
        k1 = std::sin(t * theta) / sinTheta;
    } else {
        k0 = 1.0 - t;
        k1 = t;
    }
    return QUAT(k0 * a->x + k1 * to.x, k0 * a->y + k1 * to.y, k0 * a->z + k1 * to.z,
                k0 * a->w + k1 * to.w);
}
