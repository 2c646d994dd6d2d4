/*
 * Runs box triggers through whole frames and checks which enter and exit messages arrive, and in
 * what order. A box made by the fixture also carries a receiver that writes to one log shared by
 * the test. Tests move, disable or destroy boxes, step frames so that overlaps are worked out
 * again, then compare the log and clear it before the next change.
 */
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/physics2d/box_collider.h"
#include "support/engine_world.h"

namespace kelvo {
namespace {

class Toucher : public Cloneable<Toucher>, public TriggerReceiver {
 public:
  std::vector<std::string>* log = nullptr;
  void OnTriggerEnter2D(BoxCollider* other) override { Write("enter " + Name(other)); }
  void OnTriggerExit2D(BoxCollider* other) override { Write("exit " + Name(other)); }

 private:
  // A null collider stands for an object destroyed during the overlap, so an exit can still be
  // logged without reading a name from it.
  static std::string Name(BoxCollider* c) { return c != nullptr ? c->gameObject()->name() : "(gone)"; }
  void Write(const std::string& what) {
    if (log != nullptr) log->push_back(gameObject()->name() + " " + what);
  }
};

class TriggerTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Physics2D::ResetTriggers();
    Physics2D::Install();
  }
  BoxCollider* Box(const char* name, Vector3 at, Vector3 size = {2, 2, 0}) {
    GameObject* object = GameObject::Create(name);
    object->transform()->setPosition(at);
    auto* box = object->AddComponent<BoxCollider>();
    box->setSize(size);
    object->AddComponent<Toucher>()->log = &log_;
    return box;
  }
  std::vector<std::string> log_;
};

TEST_F(TriggerTest, EnterAndExitReachBothSidesOnce) {
  BoxCollider* a = Box("a", {0, 0, 0});
  BoxCollider* b = Box("b", {5, 0, 0});
  StepFrames(2);
  EXPECT_TRUE(log_.empty());
  // With width 2, a spans x -1..1 and b now spans 0.5..2.5. The overlap lasts three frames, yet
  // enter is expected once per side.
  b->transform()->setPosition({1.5f, 0, 0});
  StepFrames(3);
  EXPECT_EQ(log_, (std::vector<std::string>{"a enter b", "b enter a"}));
  log_.clear();
  b->transform()->setPosition({3, 0, 0});  // edges just touch: no overlap
  StepFrames(1);
  EXPECT_EQ(log_, (std::vector<std::string>{"a exit b", "b exit a"}));
  EXPECT_TRUE(Physics2D::OverlapPoint({0.5f, 0.5f, 0}).size() == 1u);
  EXPECT_EQ(Physics2D::OverlapPoint({0.5f, 0.5f, 0})[0], a);
}

TEST_F(TriggerTest, DisablingOrDestroyingEndsTheOverlap) {
  BoxCollider* a = Box("a", {0, 0, 0});
  BoxCollider* b = Box("b", {1, 0, 0});
  // c spans x -1..1 and y 0..2, so it overlaps both a and b.
  Box("c", {0, 1, 0});
  StepFrames(1);
  EXPECT_EQ(log_.size(), 6u);  // three pairs, both sides each
  log_.clear();
  // The a-c pair is untouched by this, so just the two pairs containing b may log.
  b->setEnabled(false);
  StepFrames(1);
  EXPECT_EQ(log_, (std::vector<std::string>{"a exit b", "b exit a", "b exit c", "c exit b"}));
  log_.clear();
  Destroy(a->gameObject());
  StepFrames(2);
  // The destroyed side is gone; the other still hears the end.
  EXPECT_EQ(log_, (std::vector<std::string>{"c exit (gone)"}));
  // Non-trigger colliders take no part.
  BoxCollider* solid = Box("solid", {0, 1, 0});
  // It sits exactly on c, so as a trigger it would log an enter. The flag changes before a frame
  // is stepped.
  solid->setIsTrigger(false);
  log_.clear();
  StepFrames(1);
  EXPECT_TRUE(log_.empty());
}

}  // namespace
}  // namespace kelvo
