#include "engine/anim/skeleton.h"

#include <cmath>

#include <gtest/gtest.h>

#include "support/log_capture.h"

namespace {

using kelvo::SkeletonAnimationState;
using kelvo::SkeletonData;
using kelvo::TrackEntry;

// root at (10, 0); arm at (20, 0) on root; hand at (5, 0) on arm.
// "wave": arm turns 0 -> 90 degrees over 1 s; root moves (0,0) -> (10, 20) over 2 s;
// hand scales x 1 -> 3 over 2 s; the tip slot fades and switches attachment at 1 s.
constexpr const char* kData = R"({
  "atlas": {"regions": {"tip": [0, 0, 4, 2], "star": [4, 0, 4, 4]}},
  "bones": [
    {"name": "root", "x": 10},
    {"name": "arm", "parent": "root", "x": 20},
    {"name": "hand", "parent": "arm", "x": 5, "rotation": 30}
  ],
  "slots": [{"name": "tip", "bone": "hand", "attachment": "tip", "color": [1, 1, 1, 1]}],
  "attachments": {"tip": {"tip": {"x": 2}, "star": {}}},
  "animations": {
    "wave": {
      "bones": {
        "arm": {"rotate": [[0, 0], [1, 90]]},
        "root": {"translate": [[0, 0, 0], [2, 10, 20]]},
        "hand": {"scale": [[0, 1, 1], [2, 3, 1]]}
      },
      "slots": {"tip": {"color": [[0, 1, 1, 1, 1], [2, 1, 0, 0, 0]], "attachment": [[1, "star"]]}}
    },
    "short": {"duration": 0.5},
    "long": {"duration": 2}
  }
})";

std::shared_ptr<SkeletonData> Load() {
  std::string error;
  auto data = SkeletonData::FromJson(kData, nullptr, &error);
  EXPECT_NE(data, nullptr) << error;
  return data;
}

struct Pose {
  float x, y, rotation;
};

Pose World(const kelvo::Skeleton& skeleton, const char* bone) {
  const kelvo::Bone* b = skeleton.FindBone(bone);
  return {b->worldX, b->worldY, b->worldRotation()};
}

TEST(SkeletonPose, BoneTransformsAtChosenTimesMatchHandComputedOnes) {
  auto data = Load();
  ASSERT_NE(data, nullptr);
  kelvo::Skeleton skeleton(data);
  SkeletonAnimationState state(data);
  ASSERT_NE(state.SetAnimation(0, "wave", false), nullptr);

  struct Row {
    float time;
    Pose root, arm, hand;
  };
  const float s45 = std::sqrt(0.5f);
  const Row rows[] = {
      // setup: root (10,0); arm at root + (20,0); hand at arm + (5,0), rotated 30
      {0.0f, {10, 0, 0}, {30, 0, 0}, {35, 0, 30}},
      // 0.5 s: root (12.5, 5); arm turned 45: hand at arm + 5*(cos45, sin45)
      {0.5f, {12.5f, 5, 0}, {32.5f, 5, 45}, {32.5f + 5 * s45, 5 + 5 * s45, 75}},
      // 1 s: root (15, 10); arm 90: hand straight above the arm
      {1.0f, {15, 10, 0}, {35, 10, 90}, {35, 15, 120}},
  };
  float at = 0;
  for (const Row& row : rows) {
    state.Update(row.time - at);
    at = row.time;
    state.Apply(skeleton);
    skeleton.UpdateWorldTransform();
    for (const auto& [name, expected] :
         {std::pair{"root", row.root}, std::pair{"arm", row.arm}, std::pair{"hand", row.hand}}) {
      const Pose got = World(skeleton, name);
      EXPECT_NEAR(got.x, expected.x, 1e-3) << name << " at " << row.time;
      EXPECT_NEAR(got.y, expected.y, 1e-3) << name << " at " << row.time;
      EXPECT_NEAR(got.rotation, expected.rotation, 1e-3) << name << " at " << row.time;
    }
  }
  // 1 s: the hand's x scale is 2 (1 -> 3 over 2 s): its x axis, turned 120
  // degrees, is twice as long.
  const kelvo::Bone* hand = skeleton.FindBone("hand");
  EXPECT_NEAR(std::hypot(hand->a, hand->c), 2.0f, 1e-4);
  EXPECT_NEAR(std::hypot(hand->b, hand->d), 1.0f, 1e-4);
  // Colour halfway to (1, 0, 0, 0); the attachment switched at 1 s.
  EXPECT_NEAR(skeleton.slots()[0].color.g, 0.5f, 1e-4);
  EXPECT_NEAR(skeleton.slots()[0].color.a, 0.5f, 1e-4);
  EXPECT_EQ(data->slots()[0].attachments[static_cast<std::size_t>(skeleton.slots()[0].attachment)].name, "star");
  // After the end the last pose holds.
  state.Update(5);
  state.Apply(skeleton);
  skeleton.UpdateWorldTransform();
  EXPECT_NEAR(World(skeleton, "root").y, 20, 1e-3);
  EXPECT_NEAR(state.GetCurrent(0)->animationEnd(), 2.0f, 1e-6);
}

class TrackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data = Load();
    ASSERT_NE(data, nullptr);
    state = std::make_unique<SkeletonAnimationState>(data);
    state->Complete.Add([this](TrackEntry& e) { journal.push_back("complete " + e.animationName()); });
    state->End.Add([this](TrackEntry& e) { journal.push_back("end " + e.animationName()); });
  }
  void Step(int frames, float dt = 0.1f) {
    for (int i = 0; i < frames; ++i) state->Update(dt);
  }
  std::string Current() const {
    auto entry = state->GetCurrent(0);
    return entry ? entry->animationName() : "(none)";
  }
  std::shared_ptr<SkeletonData> data;
  std::unique_ptr<SkeletonAnimationState> state;
  std::vector<std::string> journal;
};

TEST_F(TrackTest, QueuedEntriesFollowTheirDelays) {
  state->SetAnimation(0, "short", false);
  auto second = state->AddAnimation(0, "long", false, 0);    // when "short" ends (0.5 s)
  auto third = state->AddAnimation(0, "short", true, 0.3f);  // 0.3 s after "long" starts
  ASSERT_NE(second, nullptr);
  ASSERT_NE(third, nullptr);
  EXPECT_FLOAT_EQ(second->delay(), 0.5f);
  EXPECT_FLOAT_EQ(third->delay(), 0.3f);
  Step(4);  // 0.4 s
  EXPECT_EQ(Current(), "short");
  Step(1);  // 0.5 s
  EXPECT_EQ(Current(), "long");
  Step(2);  // 0.7 s: "long" at 0.2
  EXPECT_EQ(Current(), "long");
  Step(1);  // 0.8 s: "long" at 0.3 -> the looping "short"
  EXPECT_EQ(Current(), "short");
  Step(10);  // 1 s of a 0.5 s loop: two loop completions
  const std::vector<std::string> expected{"complete short", "end short", "end long", "complete short",
                                          "complete short"};
  EXPECT_EQ(journal, expected);
}

TEST_F(TrackTest, ANegativeDelayStartsBeforeThePreviousEndAndQueueingAfterALoopWaitsOneLoop) {
  state->SetAnimation(0, "long", true);
  auto next = state->AddAnimation(0, "short", false, -0.5f);
  ASSERT_NE(next, nullptr);
  EXPECT_FLOAT_EQ(next->delay(), 1.5f);  // one loop of 2 s, less 0.5
  Step(14);
  EXPECT_EQ(Current(), "long");
  Step(1);
  EXPECT_EQ(Current(), "short");
}

TEST_F(TrackTest, AnEntryQueuedOnAnEmptyTrackWaitsItsDelayFromNow) {
  state->AddAnimation(0, "short", false, 0.25f);
  Step(2);
  EXPECT_EQ(Current(), "(none)");
  Step(1);
  EXPECT_EQ(Current(), "short");
  EXPECT_NEAR(state->GetCurrent(0)->trackTime(), 0.05f, 1e-5);
}

TEST_F(TrackTest, MixingOutFadesTheEntryThenEmptiesTheTrack) {
  auto data2 = data;
  kelvo::Skeleton skeleton(data2);
  state->SetAnimation(0, "wave", false);
  Step(10);  // 1 s: arm at 90
  state->SetEmptyAnimation(0, 0.5f);
  Step(1);
  state->Apply(skeleton);
  skeleton.UpdateWorldTransform();
  EXPECT_NEAR(state->GetCurrent(0)->alpha(), 0.8f, 1e-5);
  // The arm holds 90 degrees after its last key (1 s), mixed in by 0.8 over the setup 0.
  EXPECT_NEAR(skeleton.bones()[1].rotation, 90 * 0.8f, 1e-3);
  Step(4);
  EXPECT_EQ(Current(), "(none)");
  state->Apply(skeleton);
  EXPECT_FLOAT_EQ(skeleton.bones()[1].rotation, 0);
  EXPECT_EQ(journal.back(), "end wave");
  state->SetAnimation(0, "short", false);
  state->SetEmptyAnimation(0, 0);
  EXPECT_EQ(Current(), "(none)");
}

TEST_F(TrackTest, EachEntryReportsItsOwnCompletion) {
  auto first = state->SetAnimation(0, "short", false);
  int firstCompletions = 0;
  first->Complete.Add([&](TrackEntry&) { ++firstCompletions; });
  Step(20);
  EXPECT_EQ(firstCompletions, 1);  // a non-looping entry completes once
  EXPECT_EQ(Current(), "short");   // and holds its last pose
}

TEST(SkeletonData, BadDataIsRefusedWithTheReason) {
  struct Case {
    const char* text;
    const char* reason;
  };
  const Case cases[] = {
      {"[1]", "not a JSON object"},
      {R"({"bones": [{"name": "a", "parent": "b"}]})", "parent \"b\""},
      {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "x"}]})", "unknown bone \"x\""},
      {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}], "attachments": {"s": {"q": {}}}})",
       "not in the atlas"},
      {R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"a": {"rotate": [[1, 0], [0, 5]]}}}}})",
       "must not fall"},
      {R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"a": {"spin": []}}}}})", "unknown bone timeline"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(SkeletonData::FromJson(c.text, nullptr, &error), nullptr) << c.text;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << " -> " << error;
  }
}

TEST(SkeletonData, UnknownAnimationNamesAreAnErrorLine) {
  testing_support::LogCapture log;
  auto data = Load();
  SkeletonAnimationState state(data);
  EXPECT_EQ(state.SetAnimation(0, "fly", false), nullptr);
  EXPECT_EQ(state.AddAnimation(-1, "short", false, 0), nullptr);
  EXPECT_EQ(log.Count(kelvo::LogType::Error, "SkeletonAnimation:"), 2) << log.Dump();
}

}  // namespace
