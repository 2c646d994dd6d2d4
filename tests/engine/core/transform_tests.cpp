/*
 * Checks how a transform combines its local placement with its parents, and how the hierarchy is
 * ordered and searched. Make builds a transform from local values, the tests reparent or move it,
 * and ExpectNear compares the results within a tolerance because rotations leave small rounding
 * errors. World values are built by scaling, then rotating, then translating by the parent.
 */
#include <gtest/gtest.h>

#include "engine/core/transform.h"
#include "support/engine_world.h"

namespace engine_core_tests {
namespace {

using kelvo::GameObject;
using kelvo::Quaternion;
using kelvo::Transform;
using kelvo::Vector3;

class TransformMath : public testing_support::EngineTest {};

// Prints both vectors on failure, since Approximately alone yields just true or false.
void ExpectNear(const Vector3& expected, const Vector3& actual, float tolerance = 1e-4f) {
  EXPECT_TRUE(Vector3::Approximately(expected, actual, tolerance))
      << "expected (" << expected.x << ", " << expected.y << ", " << expected.z << ") got (" << actual.x << ", "
      << actual.y << ", " << actual.z << ")";
}

// Sets local values; they equal the world values here because the new object has no parent.
Transform* Make(const char* name, Vector3 position, Vector3 euler, Vector3 scale) {
  Transform* t = GameObject::Create(name)->transform();
  t->setLocalPosition(position);
  t->setLocalEulerAngles(euler);
  t->setLocalScale(scale);
  return t;
}

TEST_F(TransformMath, ChildWorldPlacementFollowsTheParentChain) {
  Transform* parent = Make("parent", {10, 0, 0}, {0, 90, 0}, {2, 2, 2});
  Transform* child = GameObject::Create("child", parent)->transform();
  child->setLocalPosition({0, 0, 1});
  ExpectNear({12, 0, 0}, child->position());  // forward turned right, doubled
  EXPECT_TRUE(Quaternion::Approximately(Quaternion::Euler(0, 90, 0), child->rotation()));
  ExpectNear({2, 2, 2}, child->lossyScale());
  ExpectNear(child->position(), parent->TransformPoint({0, 0, 1}));
  ExpectNear({0, 0, 1}, parent->InverseTransformPoint(child->position()));

  // Setting a world position solves for the local one: the offset from the parent is (0,4,0), the
  // turn about Y leaves it alone, and dividing by the scale of 2 gives (0,2,0).
  child->setPosition({10, 4, 0});
  ExpectNear({0, 2, 0}, child->localPosition());
  child->setRotation(Quaternion::identity());
  // A world rotation of identity needs a local rotation that cancels the parent's 90 degrees.
  EXPECT_TRUE(Quaternion::Approximately(Quaternion::Euler(0, -90, 0), child->localRotation()));
}

// One row of the SetParent test: the flag passed in and the placement expected afterwards.
struct ParentCase {
  bool worldPositionStays;
  Vector3 expectedLocalPosition;
  Vector3 expectedWorldPosition;
};

class SetParentPlacement : public TransformMath, public ::testing::WithParamInterface<ParentCase> {};

TEST_P(SetParentPlacement, KeepsWorldOrLocalPlacement) {
  const ParentCase& c = GetParam();
  Transform* parent = Make("parent", {5, 0, 0}, {0, 0, 90}, {2, 2, 2});
  Transform* object = Make("object", {1, 0, 0}, {0, 0, 0}, {1, 1, 1});
  object->SetParent(parent, c.worldPositionStays);
  EXPECT_EQ(parent, object->parent());
  ExpectNear(c.expectedLocalPosition, object->localPosition());
  ExpectNear(c.expectedWorldPosition, object->position());
  if (c.worldPositionStays) {
    EXPECT_TRUE(Quaternion::Approximately(Quaternion::identity(), object->rotation()));
    ExpectNear({1, 1, 1}, object->lossyScale());
    // Keeping a world scale of 1 under a parent scaled by 2 takes a local scale of 0.5.
    ExpectNear({0.5f, 0.5f, 0.5f}, object->localScale());
  } else {
    EXPECT_TRUE(Quaternion::Approximately(Quaternion::Euler(0, 0, 90), object->rotation()));
    ExpectNear({2, 2, 2}, object->lossyScale());
  }
}

// The parent at (5,0,0), turned 90 about Z (right → up), scaled 2.
INSTANTIATE_TEST_SUITE_P(Modes, SetParentPlacement,
                         ::testing::Values(ParentCase{true, {0, 2, 0}, {1, 0, 0}},
                                           ParentCase{false, {1, 0, 0}, {5, 2, 0}}));

TEST_F(TransformMath, UnparentingKeepsTheWorldPlacement) {
  Transform* parent = Make("parent", {0, 3, 0}, {0, 45, 0}, {1, 1, 1});
  Transform* child = GameObject::Create("child", parent)->transform();
  child->setLocalPosition({0, 0, 2});
  const Vector3 world = child->position();
  child->SetParent(nullptr);
  EXPECT_EQ(nullptr, child->parent());
  // Without a parent, local and world position are the same, so the old world value must now be
  // the local one.
  ExpectNear(world, child->localPosition());
  EXPECT_TRUE(Quaternion::Approximately(Quaternion::Euler(0, 45, 0), child->localRotation()));
}

TEST_F(TransformMath, ChildrenKeepOrderAndPathsFindThem) {
  Transform* root = GameObject::Create("root")->transform();
  Transform* a = GameObject::Create("a", root)->transform();
  Transform* b = GameObject::Create("b", root)->transform();
  Transform* c = GameObject::Create("c", root)->transform();
  Transform* deep = GameObject::Create("deep", b)->transform();
  ASSERT_EQ(3, root->childCount());
  EXPECT_EQ(a, root->GetChild(0));
  EXPECT_EQ(b, root->GetChild(1));
  EXPECT_EQ(c, root->GetChild(2));
  // An index past either end gives null.
  EXPECT_EQ(nullptr, root->GetChild(3));
  EXPECT_EQ(nullptr, root->GetChild(-1));
  EXPECT_EQ(deep, root->Find("b/deep"));
  EXPECT_EQ(nullptr, root->Find("a/deep"));
  EXPECT_EQ(root, deep->root());
  EXPECT_TRUE(deep->IsChildOf(root));

  c->SetAsFirstSibling();
  EXPECT_EQ(c, root->GetChild(0));
  // Moving c to the front makes the order c, a, b, so b shifts from 1 to 2.
  EXPECT_EQ(2, b->GetSiblingIndex());
  a->SetParent(b);  // appended last under b
  // The child deep already holds index 0 under b; the root is left with c and b.
  EXPECT_EQ(a, b->GetChild(1));
  EXPECT_EQ(2, root->childCount());
}

}  // namespace
}  // namespace engine_core_tests
