#include "maths/NiftyMaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

constexpr double kPi = 3.141592653589793;

void ExpectNear(VECTOR3D v, float x, float y, float z, float tol = 1e-5f) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

void ExpectMatrixNear(const MATRIX& a, const MATRIX& b, double tol = 1e-12) {
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], tol) << "element " << i;
}

bool SameRotation(QUAT a, QUAT b, double tol = 1e-9) {
    const bool same = std::fabs(a.x - b.x) < tol && std::fabs(a.y - b.y) < tol &&
                      std::fabs(a.z - b.z) < tol && std::fabs(a.w - b.w) < tol;
    const bool negated = std::fabs(a.x + b.x) < tol && std::fabs(a.y + b.y) < tol &&
                         std::fabs(a.z + b.z) < tol && std::fabs(a.w + b.w) < tol;
    return same || negated;
}

MATRIX Translation(float x, float y, float z) {
    MATRIX m;
    m.SetTranslation(VECTOR3D(x, y, z));
    return m;
}

TEST(VectorTest, DefaultsAndMembers) {
    VECTOR3D v;
    ExpectNear(v, 0, 0, 0, 0);
    MATRIX m;
    ExpectMatrixNear(m, QuatToRotationMatrix(QUAT()), 0);
    QUAT q(1, 2, 3, 4);
    q.Identity();
    EXPECT_TRUE(q.IsEqualTo(QUAT(0, 0, 0, 1)));
    EXPECT_FALSE(q.IsEqualTo(QUAT(0, 0, 1e-300, 1)));
    m.Zero();
    for (double e : m.m)
        EXPECT_EQ(e, 0.0);
}

TEST(VectorTest, NormalizeOfZeroLeavesZero) {
    VECTOR3D v(0, 0, 0);
    v.Normalize();
    ExpectNear(v, 0, 0, 0, 0);
    EXPECT_FALSE(std::isnan(v.x));
    VECTOR3D w(3, 0, 4);
    w.Normalize();
    ExpectNear(w, 0.6f, 0, 0.8f, 1e-7f);
}

TEST(VectorTest, DistanceIsSquared) {
    EXPECT_EQ(DistanceBetweenVectors(VECTOR3D(0, 0, 0), VECTOR3D(3, 4, 0)), 25.0);
}

TEST(VectorTest, CompareHasNoTolerance) {
    EXPECT_FALSE(CompareVectors(VECTOR3D(0, 0, 0), VECTOR3D(0, 0, 1e-7f)));
    EXPECT_TRUE(CompareVectors(VECTOR3D(1, 2, 3), VECTOR3D(1, 2, 3)));
}

TEST(VectorTest, DotProductSumsInSinglePrecision) {
    // In float the 1 is absorbed by 1e8; a double sum would give 1.
    EXPECT_EQ(VectorDotProduct(VECTOR3D(1e8f, 1, -1e8f), VECTOR3D(1, 1, 1)), 0.0);
    EXPECT_EQ(VectorLengthNOSQRT(VECTOR3D(1, 2, 2)), 9.0);
}

TEST(VectorTest, LengthTakesTheRootInDouble) {
    EXPECT_EQ(VectorLength(VECTOR3D(1, 1, 0)), std::sqrt(2.0));
    EXPECT_EQ(VectorLength(VECTOR3D(2, 3, 6)), 7.0);
}

TEST(VectorTest, ArithmeticTable) {
    const VECTOR3D a(1, 2, 3), b(4, 5, 6);
    ExpectNear(AddVectors(a, b), 5, 7, 9, 0);
    ExpectNear(SubtractVectors(a, b), -3, -3, -3, 0);
    ExpectNear(MultiplyVectors(a, b), 4, 10, 18, 0);
    ExpectNear(DivideVectors(b, VECTOR3D(2, 5, 3)), 2, 1, 2, 0);
    ExpectNear(ScaleVector(a, 0.5), 0.5f, 1, 1.5f, 0);
    ExpectNear(a / 2.0f, 0.5f, 1, 1.5f, 0);
    ExpectNear(VectorCrossProduct(VECTOR3D(1, 0, 0), VECTOR3D(0, 1, 0)), 0, 0, 1, 0);
    // (p1 - p2) x (p2 - p3), not normalised.
    ExpectNear(CalculateNormal(VECTOR3D(2, 0, 0), VECTOR3D(0, 0, 0), VECTOR3D(0, -3, 0)), 0, 0, 6,
               0);
    ExpectNear(NormalizeVector(VECTOR3D(0, 0, -5)), 0, 0, -1, 0);
    const VECTOR3D inf = DivideVectors(a, VECTOR3D(0, 1, 1));
    EXPECT_TRUE(std::isinf(inf.x)); // no guard, IEEE result
}

TEST(RotateTest, ZeroAnglesLeaveVectorBitIdentical) {
    VECTOR3D v(0.1f, -0.0f, 1e-30f);
    VECTOR3D before = v;
    Rotate(&v, 0, 0, 0);
    EXPECT_EQ(std::memcmp(&v, &before, sizeof v), 0);
}

TEST(RotateTest, QuarterTurns) {
    VECTOR3D v(1, 0, 0);
    Rotate(&v, 0, 0, 90);
    ExpectNear(v, 0, 1, 0);
    // The angle is rounded to float radians before the sine and cosine are taken.
    EXPECT_EQ(v.x, static_cast<float>(std::cos(static_cast<double>(static_cast<float>(kPi / 2)))));

    VECTOR3D w(0, 0, 1);
    Rotate(&w, 0, 90, 0);
    ExpectNear(w, 1, 0, 0);

    VECTOR3D u(0, 1, 0);
    Rotate(&u, 90, 0, 0);
    ExpectNear(u, 0, 0, 1);
}

TEST(RotateTest, MatchesQuaternionOfSameAngles) {
    const VECTOR3D angles[] = {{10, 20, 30}, {-45, 135, 60}, {90, 90, 90}, {0, 0, 270}};
    for (const VECTOR3D& a : angles) {
        const VECTOR3D p(0.3f, -1.2f, 2.5f);
        VECTOR3D rotated = p;
        Rotate(&rotated, a.x, a.y, a.z);
        const VECTOR3D viaQuat = MatrixRotatePoint(QuatToRotationMatrix(RotationToQuat(a)), p);
        ExpectNear(rotated, viaQuat.x, viaQuat.y, viaQuat.z, 1e-5f);
    }
}

TEST(MatrixTest, FromAngleEdgeCases) {
    ExpectMatrixNear(MatrixFromAngle(VECTOR3D(0, 0, 0)), MATRIX(), 0);
    const VECTOR3D z(0, 0, 1);
    ExpectNear(MatrixRotatePoint(MatrixFromAngle(VECTOR3D(30, 0, 0)), z), 0, 0.5f, 0.8660254f);
    ExpectNear(MatrixRotatePoint(MatrixFromAngle(VECTOR3D(0, 90, 0)), z), 1, 0, 0);
    const MATRIX m = MatrixFromAngle(VECTOR3D(10, 20, 30));
    EXPECT_EQ(m.m[3], 0.0);
    EXPECT_EQ(m.m[12], 0.0);
    EXPECT_EQ(m.m[15], 1.0);
}

TEST(MatrixTest, AngleFromMatrixInvertsFromAngle) {
    struct Case {
        VECTOR3D in;
        VECTOR3D out;
    };
    const Case cases[] = {
        {{10, 20, 30}, {10, 20, 30}},
        {{-10, 0, 0}, {350, 0, 0}},
        {{0, -45, 200}, {0, 315, 200}},
        {{0, 90, 30}, {0, 90, 30}}, // straight along y: only the roll survives
    };
    for (const Case& c : cases) {
        const VECTOR3D a = AngleFromMatrix(MatrixFromAngle(c.in));
        ExpectNear(a, c.out.x, c.out.y, c.out.z, 2e-3f);
    }
}

TEST(MatrixTest, AngleFromMatrixStaysBelow360) {
    // A tiny negative angle wraps to 359.99999..., which rounds to 360.0f as a float.
    const VECTOR3D a = AngleFromMatrix(MatrixFromAngle(VECTOR3D(-1e-5f, -1e-5f, -1e-5f)));
    for (float v : {a.x, a.y, a.z}) {
        EXPECT_GE(v, 0.0f);
        EXPECT_LT(v, 360.0f);
    }
}

TEST(MatrixTest, MultiplyOrderAndIdentity) {
    const MATRIX m = MultiplyMatrix(MatrixFromAngle(VECTOR3D(10, 20, 30)), Translation(1, 2, 3));
    ExpectMatrixNear(MultiplyMatrix(MATRIX(), m), m, 0);
    ExpectMatrixNear(MultiplyMatrix(m, MATRIX()), m, 0);

    // a * b transforms by b first: rotate 90 about z (as a quaternion matrix), then translate.
    const MATRIX r = QuatToRotationMatrix(RotationToQuat(VECTOR3D(0, 0, 90)));
    const VECTOR3D p =
        MatrixPointMultiply(MultiplyMatrix(Translation(10, 0, 0), r), VECTOR3D(1, 0, 0));
    ExpectNear(p, 10, 1, 0);
}

TEST(MatrixTest, ElementWiseAndTranspose) {
    const MATRIX m = MultiplyMatrix(MatrixFromAngle(VECTOR3D(5, 6, 7)), Translation(1, 2, 3));
    ExpectMatrixNear(TransposeMatrix(TransposeMatrix(m)), m, 0);
    EXPECT_EQ(TransposeMatrix(m).m[3], m.m[12]);
    const MATRIX sum = AddMatrix(m, m);
    const MATRIX zero = SubtractMatrix(m, m);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(sum.m[i], 2 * m.m[i]);
        EXPECT_EQ(zero.m[i], 0.0);
    }
}

TEST(MatrixTest, PointTransforms) {
    const MATRIX t = Translation(1, -2, 3);
    ExpectNear(MatrixPointMultiply(t, VECTOR3D(4, 5, 6)), 5, 3, 9, 0);
    ExpectNear(MatrixTranslatePoint(t, VECTOR3D(4, 5, 6)), 5, 3, 9, 0);
    ExpectNear(MatrixInverseTranslatePoint(t, VECTOR3D(4, 5, 6)), 3, 7, 3, 0);

    const MATRIX r = MatrixFromAngle(VECTOR3D(20, 40, 60));
    const VECTOR3D p(1, 2, 3);
    const VECTOR3D back = MatrixInverseRotatePoint(r, MatrixRotatePoint(r, p));
    ExpectNear(back, 1, 2, 3);
}

TEST(MatrixTest, PointMultiplySumsBeforeRounding) {
    // 1e10 + (-1e10 + 0.5) is 0.5 in double, but 0 if each part were rounded to float first.
    MATRIX m;
    m.m[0] = 1e10;
    m.m[12] = -1e10 + 0.5;
    EXPECT_EQ(MatrixPointMultiply(m, VECTOR3D(1, 0, 0)).x, 0.5f);
}

TEST(MatrixTest, AngleBetweenVectorsOrientation) {
    ExpectMatrixNear(MatrixAngleBetweenVectors(VECTOR3D(2, 3, 4), VECTOR3D(2, 3, 4)), MATRIX(), 0);
    const MATRIX up = MatrixAngleBetweenVectors(VECTOR3D(0, 1, 0), VECTOR3D(0, 0, 0));
    MATRIX expected;
    const double cols[12] = {0, 0, -1, 0, -1, 0, 0, 0, 0, 1, 0, 0};
    for (int i = 0; i < 12; ++i)
        expected.m[i] = cols[i];
    ExpectMatrixNear(up, expected, 0);

    // +z of the orientation points from b towards a.
    const MATRIX o = MatrixAngleBetweenVectors(VECTOR3D(3, 0, 4), VECTOR3D(0, 0, 0));
    ExpectNear(MatrixRotatePoint(o, VECTOR3D(0, 0, 1)), 0.6f, 0, 0.8f);
}

TEST(VectorTest, AngleBetweenVectors) {
    // d = (0.1, 0, 10) after the nudge of a small x; axis +y, angle acos(10 / |d|).
    const VECTOR3D r = AngleBetweenVectors(VECTOR3D(0, 0, 0), VECTOR3D(0, 0, 10));
    const double angle = std::acos(10.0 / std::sqrt(0.1f * 0.1f + 100.0)) * 180.0 / kPi;
    ExpectNear(r, 0, static_cast<float>(angle), 0, 1e-4f);
    const VECTOR3D same = AngleBetweenVectors(VECTOR3D(1, 1, 1), VECTOR3D(1, 1, 1));
    EXPECT_TRUE(std::isfinite(same.x) && std::isfinite(same.y) && std::isfinite(same.z));
    // Turning +z a quarter turn towards +x: axis +y, 90 degrees.
    ExpectNear(AngleBetweenVectors(VECTOR3D(0, 0, 0), VECTOR3D(5, 0, 0)), 0, 90, 0, 1e-4f);
}

TEST(QuatTest, RotationToQuatQuarterTurnAboutZ) {
    const QUAT q = RotationToQuat(VECTOR3D(0, 0, 90));
    const double h = std::sin(kPi / 4);
    EXPECT_NEAR(q.x, 0, 1e-15);
    EXPECT_NEAR(q.y, 0, 1e-15);
    EXPECT_NEAR(q.z, h, 1e-15);
    EXPECT_NEAR(q.w, std::cos(kPi / 4), 1e-15);
    EXPECT_NEAR(QuatToRotationMatrix(q).m[1], 1.0, 1e-15);
    EXPECT_TRUE(SameRotation(AxisAndAngleToQuat(VECTOR3D(0, 0, 1), kPi / 2), q));
}

TEST(QuatTest, AxisIsNotNormalised) {
    const QUAT q = AxisAndAngleToQuat(VECTOR3D(0, 2, 0), kPi);
    EXPECT_NEAR(q.y, 2.0, 1e-15);
    EXPECT_NEAR(q.w, 0.0, 1e-15);
}

TEST(QuatTest, ProductAndInverse) {
    const QUAT a = RotationToQuat(VECTOR3D(10, 20, 30));
    EXPECT_TRUE(SameRotation(MultiplyQuats(a, InverseQuat(a)), QUAT()));
    const QUAT inv = InverseQuat(QUAT(1, 2, 3, 4));
    EXPECT_TRUE(inv.IsEqualTo(QUAT(-1, -2, -3, 4)));
    // The product composes like the matrices: qa * qb is "b first, then a".
    const QUAT b = RotationToQuat(VECTOR3D(-40, 5, 70));
    ExpectMatrixNear(QuatToRotationMatrix(MultiplyQuats(a, b)),
                     MultiplyMatrix(QuatToRotationMatrix(a), QuatToRotationMatrix(b)), 1e-12);
}

TEST(QuatTest, FromMatrixCoversEveryBranch) {
    const QUAT cases[] = {
        RotationToQuat(VECTOR3D(10, 20, 30)), // trace > 0
        QUAT(1, 0, 0, 0),                     // half turns: each axis is the largest diagonal
        QUAT(0, 1, 0, 0),
        QUAT(0, 0, 1, 0),
        AxisAndAngleToQuat(VECTOR3D(0.6f, 0, 0.8f), 3.0), // trace < 0, mixed axis
    };
    for (const QUAT& q : cases) {
        const QUAT back = QuatFromMatrix(QuatToRotationMatrix(q));
        EXPECT_TRUE(SameRotation(back, q, 1e-7))
            << q.x << " " << q.y << " " << q.z << " " << q.w << " -> " << back.x << " " << back.y
            << " " << back.z << " " << back.w;
    }
}

TEST(QuatTest, Slerp) {
    QUAT a = RotationToQuat(VECTOR3D(0, 0, 0));
    QUAT b = RotationToQuat(VECTOR3D(0, 0, 90));
    EXPECT_TRUE(QuatSlerp(&a, &b, 0.0).IsEqualTo(a));
    EXPECT_TRUE(SameRotation(QuatSlerp(&a, &b, 1.0), b, 1e-12));
    EXPECT_TRUE(SameRotation(QuatSlerp(&a, &b, 0.5), RotationToQuat(VECTOR3D(0, 0, 45)), 1e-12));

    // b = -a: the sign flip makes them equal, the linear blend applies, and a comes back.
    QUAT c = RotationToQuat(VECTOR3D(10, 20, 30));
    QUAT negC(-c.x, -c.y, -c.z, -c.w);
    const QUAT before = negC;
    for (double t : {0.0, 0.25, 0.5, 1.0}) {
        const QUAT r = QuatSlerp(&c, &negC, t);
        EXPECT_NEAR(r.x, c.x, 1e-15);
        EXPECT_NEAR(r.y, c.y, 1e-15);
        EXPECT_NEAR(r.z, c.z, 1e-15);
        EXPECT_NEAR(r.w, c.w, 1e-15);
    }
    EXPECT_TRUE(negC.IsEqualTo(before)); // inputs untouched
}

} // namespace
