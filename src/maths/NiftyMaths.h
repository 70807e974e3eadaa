// Geometry maths: vectors, matrices and quaternions as plain values.
//
// Conventions, stated once for the whole library:
// - MATRIX stores 16 doubles in column-major order (index = column * 4 + row), exactly as
//   glMultMatrixd takes them.  Columns 0..2 are the images of +x, +y, +z; 12..14 the
//   translation.  MultiplyMatrix(a, b) transforms by b first, then by a.
// - Euler angles are in degrees everywhere; only AxisAndAngleToQuat takes radians and
//   QuatSlerp a plain fraction.  radians = degrees * pi / 180 (pi = 3.141592653589793).
// - Precision: VECTOR3D holds floats and its arithmetic is single precision unless a
//   declaration below says "double"; a "double" operation widens its inputs, computes in
//   double and rounds each result component to float once at the end.  Every matrix-point
//   product and every quaternion operation is computed in double.
// - Nothing allocates, nothing reports errors, nothing keeps state: every call may be made
//   from any thread at any time.  Division by zero gives IEEE results (inf/nan) wherever a
//   declaration does not say it is guarded.
#pragma once

struct VECTOR3D {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    VECTOR3D() = default;
    VECTOR3D(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    // In place, single precision; a vector of length exactly 0 is left unchanged.
    void Normalize();
    // (x/s, y/s, z/s) in single precision; s == 0 gives IEEE results.
    VECTOR3D operator/(float s) const;
};

struct MATRIX {
    double m[16];

    MATRIX() { Identity(); }

    // All 16 elements 0.
    void Zero() {
        for (double& e : m)
            e = 0.0;
    }
    // Elements 0, 5, 10, 15 are 1, all others 0.
    void Identity() {
        Zero();
        m[0] = m[5] = m[10] = m[15] = 1.0;
    }
    // Elements 12, 13, 14 = t; the others are untouched.
    void SetTranslation(VECTOR3D t) {
        m[12] = t.x;
        m[13] = t.y;
        m[14] = t.z;
    }
};

struct QUAT {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double w = 1.0; // scalar part, stored last

    QUAT() = default;
    QUAT(double x_, double y_, double z_, double w_) : x(x_), y(y_), z(z_), w(w_) {}

    // (0, 0, 0, 1).
    void Identity() { *this = QUAT(); }
    // True only when all four components are exactly equal.
    bool IsEqualTo(QUAT q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
};

// ---- Value helpers, also the scene's ----
VECTOR3D MakePoint(float x, float y, float z);
// Wraps value by steps of high: adds high while low > value, then subtracts high while
// value >= high.  With low 0 this brings an angle into [0, high).  Needs a finite value and
// high > 0; never fails.
double clamp(double value, double low, double high);

// ---- Vectors (single precision unless stated) ----
VECTOR3D AddVectors(VECTOR3D a, VECTOR3D b);
VECTOR3D SubtractVectors(VECTOR3D a, VECTOR3D b);
// Component-wise product.
VECTOR3D MultiplyVectors(VECTOR3D a, VECTOR3D b);
// Component-wise quotient; no test for zero.
VECTOR3D DivideVectors(VECTOR3D a, VECTOR3D b);
// v * s in double.
VECTOR3D ScaleVector(VECTOR3D v, double s);
// Summed in single precision, returned widened.
double VectorDotProduct(VECTOR3D a, VECTOR3D b);
VECTOR3D VectorCrossProduct(VECTOR3D a, VECTOR3D b);
// Sum of squares in single precision, root in double.
double VectorLength(VECTOR3D v);
// x^2 + y^2 + z^2 in single precision, no root.
double VectorLengthNOSQRT(VECTOR3D v);
// The SQUARED distance, summed in single precision: compare it with squared thresholds.
double DistanceBetweenVectors(VECTOR3D a, VECTOR3D b);
// Exact equality of all three components; no tolerance.
bool CompareVectors(VECTOR3D a, VECTOR3D b);
// v / |v| in double; v must not be the zero vector.
VECTOR3D NormalizeVector(VECTOR3D v);
// (p1 - p2) x (p2 - p3), not normalised.
VECTOR3D CalculateNormal(VECTOR3D p1, VECTOR3D p2, VECTOR3D p3);
// Rotates *v in place by Rz(az) * Ry(ay) * Rx(ax), degrees; all-zero angles leave v
// bit-for-bit unchanged.
void Rotate(VECTOR3D* v, float ax, float ay, float az);
// Rotation vector (unit axis times an angle in degrees) turning +z towards b - a.
VECTOR3D AngleBetweenVectors(VECTOR3D a, VECTOR3D b);
// Orientation whose +z axis points from b towards a; identity for coincident points.
MATRIX MatrixAngleBetweenVectors(VECTOR3D a, VECTOR3D b);

// ---- Matrices (matrix-point products in double) ----
// a * b: a point is transformed by b first, then by a.
MATRIX MultiplyMatrix(MATRIX a, MATRIX b);
MATRIX AddMatrix(MATRIX a, MATRIX b);
MATRIX SubtractMatrix(MATRIX a, MATRIX b);
MATRIX TransposeMatrix(MATRIX a);
// The 3x3 part applied to p.
VECTOR3D MatrixRotatePoint(MATRIX m, VECTOR3D p);
// The transposed 3x3 part applied to p (inverse of a pure rotation).
VECTOR3D MatrixInverseRotatePoint(MATRIX m, VECTOR3D p);
// p + translation.
VECTOR3D MatrixTranslatePoint(MATRIX m, VECTOR3D p);
// p - translation.
VECTOR3D MatrixInverseTranslatePoint(MATRIX m, VECTOR3D p);
// Full affine transform, summed in double before rounding.
VECTOR3D MatrixPointMultiply(MATRIX m, VECTOR3D p);
// Rz(-z) * Ry(y) * Rx(-x) from degrees: positive x pitches +z up, positive y yaws +z to +x.
MATRIX MatrixFromAngle(VECTOR3D angles);
// Inverse of MatrixFromAngle: degrees, each wrapped into [0, 360).
VECTOR3D AngleFromMatrix(MATRIX m);

// ---- Quaternions (all in double) ----
// Conjugate (-x, -y, -z, w).
QUAT InverseQuat(QUAT q);
// Hamilton product a * b.
QUAT MultiplyQuats(QUAT a, QUAT b);
// qZ * qY * qX from degrees: the same rotation as Rotate with the same angles.
QUAT RotationToQuat(VECTOR3D angles);
// Angle in radians; the axis is used unchanged, not normalised.
QUAT AxisAndAngleToQuat(VECTOR3D axis, double angle);
// Rotation matrix of a unit quaternion (nothing is normalised).
MATRIX QuatToRotationMatrix(QUAT q);
// Quaternion of a rotation matrix.
QUAT QuatFromMatrix(MATRIX m);
// Spherical interpolation a (t = 0) to b (t = 1) along the shorter arc; not renormalised.
// Neither input is changed.
QUAT QuatSlerp(QUAT* a, QUAT* b, double t);
