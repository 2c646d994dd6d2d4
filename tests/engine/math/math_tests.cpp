/*
 * Checks vectors, quaternions, matrices, rectangles, colours and scalar helpers against
 * hand-computed values and against identities, such as an inverse undoing its own rotation. Vector
 * results that pass through sines and cosines go to ExpectNear, which allows for rounding, while
 * simple arithmetic is compared exactly. Two parameterized suites run one test body over a table
 * of angles, and the remaining tests stand alone and share no state.
 */
#include <gtest/gtest.h>

#include "engine/math/math.h"

namespace {

using kelvo::Matrix4x4;
using kelvo::Quaternion;
using kelvo::Vector3;

// A failure is reported at the line inside this helper rather than at the caller, so the message
// prints both vectors. It is an expectation, not an assertion, so the calling test runs on.
void ExpectNear(const Vector3& expected, const Vector3& actual, float tolerance = 1e-4f) {
  EXPECT_TRUE(Vector3::Approximately(expected, actual, tolerance))
      << "expected (" << expected.x << ", " << expected.y << ", " << expected.z << ") got (" << actual.x << ", "
      << actual.y << ", " << actual.z << ")";
}

struct RotationCase {
  Vector3 euler;
  Vector3 input;
  Vector3 expected;
};

// Left-handed game-engine conventions: +90 about Y turns forward (z) into
// right (x); +90 about X turns up into forward; +90 about Z turns right into up.
class QuaternionRotation : public ::testing::TestWithParam<RotationCase> {};

TEST_P(QuaternionRotation, RotatesVectors) {
  const RotationCase& c = GetParam();
  ExpectNear(c.expected, Quaternion::Euler(c.euler) * c.input);
}

// The identity row uses three different components so that swapped axes would show. In the
// half-turn row, 180 about Y flips x, so (1, 0, 0) becomes (-1, 0, 0).
INSTANTIATE_TEST_SUITE_P(Axes, QuaternionRotation,
                         ::testing::Values(RotationCase{{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},
                                           RotationCase{{90, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                                           RotationCase{{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},
                                           RotationCase{{0, 0, 0}, {1, 2, 3}, {1, 2, 3}},
                                           RotationCase{{0, 180, 0}, {1, 0, 0}, {-1, 0, 0}},
                                           // Z first, then X, then Y: right → up (Z) → forward (X) → right (Y)
                                           RotationCase{{90, 90, 90}, {1, 0, 0}, {1, 0, 0}}));

class EulerRoundTrip : public ::testing::TestWithParam<Vector3> {};

TEST_P(EulerRoundTrip, QuaternionToEulerAndBackIsTheSameRotation) {
  // The rotations are compared, not the angles, because several triples describe one rotation:
  // (120, 200, 300) is the same turn as (60, 20, 120), and -45 is the same as 315.
  const Quaternion q = Quaternion::Euler(GetParam());
  const Vector3 euler = q.eulerAngles();
  // Angles read back lie in the half-open range 0 to 360, so a full turn has to come back as 0.
  for (float angle : {euler.x, euler.y, euler.z}) {
    EXPECT_GE(angle, 0.0f);
    EXPECT_LT(angle, 360.0f);
  }
  EXPECT_TRUE(Quaternion::Approximately(q, Quaternion::Euler(euler), 0.05f))
      << "angle " << Quaternion::Angle(q, Quaternion::Euler(euler));
}

// With X at 90 or -90, Y and Z turn about the same line and only their combination is determined;
// 89.9 sits just beside that case. 359 tests the end of the range.
INSTANTIATE_TEST_SUITE_P(Angles, EulerRoundTrip,
                         ::testing::Values(Vector3{0, 0, 0}, Vector3{10, 20, 30}, Vector3{-45, 170, 5},
                                           Vector3{89.9f, 10, 0}, Vector3{90, 30, 0}, Vector3{-90, 0, 45},
                                           Vector3{120, 200, 300}, Vector3{0, 0, 359}));

TEST(QuaternionMath, EulerAnglesOfPlainRotationsReadBack) {
  ExpectNear({30, 0, 0}, Quaternion::Euler(30, 0, 0).eulerAngles(), 1e-3f);
  // -90 reads back as 270 because of the 0 to 360 range.
  ExpectNear({0, 270, 0}, Quaternion::Euler(0, -90, 0).eulerAngles(), 1e-3f);
  ExpectNear({10, 20, 30}, Quaternion::Euler(10, 20, 30).eulerAngles(), 1e-3f);
}

TEST(QuaternionMath, InverseUndoesAndProductComposes) {
  // Both rotations mix all three axes, so they do not commute and a product taken in the wrong
  // order would give a different vector.
  const Quaternion a = Quaternion::Euler(15, -40, 75);
  const Quaternion b = Quaternion::Euler(-60, 5, 20);
  const Vector3 v{0.3f, -2.0f, 5.0f};
  ExpectNear(v, Quaternion::Inverse(a) * (a * v));
  // The right-hand factor acts first: a * b turns by b, then by a.
  ExpectNear(a * (b * v), (a * b) * v);
  EXPECT_TRUE(Quaternion::Approximately(Quaternion::identity(), a * Quaternion::Inverse(a)));
  EXPECT_NEAR(90.0f, Quaternion::Angle(Quaternion::identity(), Quaternion::Euler(0, 90, 0)), 1e-3f);
}

TEST(QuaternionMath, AngleAxisAndSlerp) {
  const Quaternion q = Quaternion::AngleAxis(90, Vector3::up());
  EXPECT_TRUE(Quaternion::Approximately(q, Quaternion::Euler(0, 90, 0)));
  const Quaternion half = Quaternion::Slerp(Quaternion::identity(), q, 0.5f);
  EXPECT_NEAR(45.0f, Quaternion::Angle(Quaternion::identity(), half), 1e-2f);
  // A zero axis has no direction to turn about, so the result must be exactly the identity rather
  // than a division by zero length.
  EXPECT_EQ(Quaternion::identity(), Quaternion::AngleAxis(30, Vector3::zero()));
}

TEST(MatrixMath, TrsMatchesScaleThenRotateThenTranslate) {
  const Vector3 t{1, 2, 3};
  const Quaternion r = Quaternion::Euler(0, 90, 0);
  const Vector3 s{2, 3, 4};
  const Matrix4x4 m = Matrix4x4::TRS(t, r, s);
  const Vector3 p{1, 1, 1};
  // Scaling gives (2, 3, 4), the quarter turn about Y makes that (4, 3, -2), and the translation
  // moves it to (5, 5, 1).
  ExpectNear(t + r * Vector3::Scale(s, p), m.MultiplyPoint3x4(p));
  ExpectNear(t + r * Vector3::Scale(s, p), m.MultiplyPoint(p));
  ExpectNear(p, m.inverse().MultiplyPoint3x4(m.MultiplyPoint3x4(p)));
  const Matrix4x4 product = m * m.inverse();
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(Matrix4x4::identity().m[i], product.m[i], 1e-5f) << i;
  // Directions are scaled and rotated but not translated, so the same input gives (4, 3, -2) here.
  ExpectNear(r * Vector3::Scale(s, p), m.MultiplyVector(p));
}

TEST(MatrixMath, SingularInverseIsZero) {
  // A zero scale on Y flattens space, the determinant is 1 * 0 * 1 = 0, and no inverse exists.
  const Matrix4x4 flat = Matrix4x4::Scale({1, 0, 1});
  EXPECT_EQ(Matrix4x4{}, flat.inverse());
}

TEST(VectorMath, BasicsAreExact) {
  EXPECT_EQ(Vector3(0, 0, 1), Vector3::Cross(Vector3::right(), Vector3::up()));
  EXPECT_FLOAT_EQ(32.0f, Vector3::Dot({1, 2, 3}, {4, 5, 6}));
  EXPECT_FLOAT_EQ(5.0f, kelvo::Vector2(3, 4).magnitude());
  EXPECT_EQ(Vector3::zero(), Vector3::zero().normalized());
  EXPECT_EQ(Vector3(2, 3, 4), Vector3::Lerp({0, 0, 0}, {4, 6, 8}, 0.5f));
  // The factor is clamped to 1, so 7 gives the end point instead of running past it.
  EXPECT_EQ(Vector3(4, 6, 8), Vector3::Lerp({0, 0, 0}, {4, 6, 8}, 7.0f));
  EXPECT_EQ(Vector3(3, 0, 0), Vector3::MoveTowards({0, 0, 0}, {10, 0, 0}, 3));
}

TEST(RectMath, ContainsAndOverlapsUseHalfOpenEdges) {
  const kelvo::Rect r{0, 0, 10, 5};
  EXPECT_TRUE(r.Contains({0, 0}));
  EXPECT_FALSE(r.Contains({10, 2}));
  EXPECT_TRUE(r.Contains({9.99f, 4.99f}));
  // This rectangle spans x 9 to 14 and y 4 to 9, sharing only the corner area 9 to 10 by 4 to 5.
  // The next one starts at x = 10, where r ends, and touching does not count.
  EXPECT_TRUE(r.Overlaps({9, 4, 5, 5}));
  EXPECT_FALSE(r.Overlaps({10, 0, 5, 5}));
  EXPECT_EQ(kelvo::Vector2(5, 2.5f), r.center());
  EXPECT_EQ(r, kelvo::Rect::MinMaxRect(0, 0, 10, 5));
  // With a negative size the stored x is the right edge: 10 - 10 = 0 is the minimum and 10 the
  // maximum.
  const kelvo::Rect flipped{10, 5, -10, -5};
  EXPECT_FLOAT_EQ(0.0f, flipped.xMin());
  EXPECT_FLOAT_EQ(10.0f, flipped.xMax());
}

TEST(ScalarMath, ClampRepeatAndAngles) {
  EXPECT_FLOAT_EQ(1.0f, kelvo::Mathf::Clamp01(3.0f));
  EXPECT_FLOAT_EQ(0.5f, kelvo::Mathf::Repeat(2.5f, 2.0f));
  // Negative input wraps upwards, -0.5 + 2 = 1.5, where a plain remainder would keep the sign.
  EXPECT_FLOAT_EQ(1.5f, kelvo::Mathf::Repeat(-0.5f, 2.0f));
  // 350 - 10 is 340, and the shorter way round is -20.
  EXPECT_FLOAT_EQ(-20.0f, kelvo::Mathf::DeltaAngle(10.0f, 350.0f));
  EXPECT_FLOAT_EQ(0.25f, kelvo::Mathf::InverseLerp(0, 8, 2));
  EXPECT_TRUE(kelvo::Mathf::Approximately(0.1f + 0.2f, 0.3f));
  const kelvo::Color mid = kelvo::Color::Lerp(kelvo::Color::black(), kelvo::Color::white(), 0.5f);
  EXPECT_EQ(kelvo::Color(0.5f, 0.5f, 0.5f, 1.0f), mid);
}

}  // namespace
