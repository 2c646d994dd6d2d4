/*
 * Checks how FrameAnimPlayer steps a sprite through the frames f0 to f2 of a JSON description.
 * File writes the description, Make builds the atlas, sprite and player from it, and Run advances
 * time and notes each new sprite name in changes, while onFinish fills finishes. Set last to the
 * frame on show before a Run whose changes are checked, or that starting frame is counted as well.
 */
#include "ui/FrameAnimPlayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/transform.h"
#include "support/log_capture.h"
#include "toolkit/UIAtlas.h"
#include "toolkit/UISprite.h"
#include "ui/effect_world.h"

namespace ui_test {
namespace {

using kelvo::gui::UISprite;

// Three frames of delta seconds make a cycle, 0.3 s by default. std::to_string writes plain
// decimals such as 0.100000, which JSON accepts.
std::string File(bool loop, int times, float interval, float delta = 0.1f) {
  return std::string(R"({"Name": "coin", "width": 64, "height": 48, "IsLoop": )") + (loop ? "true" : "false") +
         R"(, "LoopTimes": )" + std::to_string(times) + R"(, "LoopInterval": )" + std::to_string(interval) +
         R"(, "Frames": [{"Name": "f0", "Delta": )" + std::to_string(delta) + R"(}, {"Name": "f1", "Delta": )" +
         std::to_string(delta) + R"(}, {"Name": "f2", "Delta": )" + std::to_string(delta) + "}]}";
}

class FrameAnimTest : public EffectWorld {
 protected:
  // A sprite with an atlas of f0..f2 and a player of `config`, not auto-playing
  // unless asked.
  FrameAnimPlayer* Make(const std::string& config, bool autoPlay = false) {
    atlasObject = kelvo::GameObject::Create("atlas");
    auto* atlas = atlasObject->AddComponent<kelvo::gui::UIAtlas>();
    atlas->setTexture(Solid(8, 8, {255, 255, 255, 255}));
    for (const char* name : {"f0", "f1", "f2"}) {
      kelvo::gui::UISpriteData data;
      data.name = name;
      data.width = 8;
      data.height = 8;
      atlas->AddSprite(data);
    }
    kelvo::GameObject* object = Child("coin");
    // The player reads its fields when it wakes up. Keeping the object inactive delays that until
    // the sprite, name and text are all in place; otherwise it would start with an empty name and
    // log an error.
    object->SetActive(false);
    sprite = object->AddComponent<UISprite>();
    sprite->setAtlas(atlas);
    auto* player = object->AddComponent<FrameAnimPlayer>();
    player->AnimationName = "coin";
    player->ConfigText = config;
    player->IsAutoPlay = autoPlay;
    player->onFinish = [this](kelvo::GameObject* o) { finishes.push_back(o != nullptr ? o->name() : "null"); };
    object->SetActive(true);
    return player;
  }
  // Steps frames and records every change of the sprite.
  void Run(int frames, float dt = 0.05f) {
    for (int i = 0; i < frames; ++i) {
      StepFrames(1, dt);
      // Only a different name is recorded. With steps of 0.05 s and frames of 0.1 s, about every
      // second step adds an entry.
      if (sprite->spriteName() != last) {
        last = sprite->spriteName();
        changes.push_back(last);
      }
    }
  }
  kelvo::GameObject* atlasObject = nullptr;
  UISprite* sprite = nullptr;
  std::string last;
  std::vector<std::string> changes;
  std::vector<std::string> finishes;
};

// Six frame steps: five show a new frame, the sixth (past the last frame of
// the second cycle) finishes.
TEST_F(FrameAnimTest, ThreeFramesTwiceMakeSixStepsAndFinish) {
  FrameAnimPlayer* player = Make(File(false, 2, 0));
  ASSERT_TRUE(player->isInited);
  // The size comes from the description (64 x 48), not from the 8 x 8 atlas entries.
  EXPECT_EQ(sprite->width(), 64);
  EXPECT_EQ(sprite->height(), 48);
  player->Play();
  last = sprite->spriteName();
  EXPECT_EQ(last, "f0");
  // 40 steps are 2 s, well past the 0.6 s that two cycles take, so extra frames or a second finish
  // would be caught.
  Run(40);
  const std::vector<std::string> expected{"f1", "f2", "f0", "f1", "f2"};
  EXPECT_EQ(changes, expected);
  EXPECT_EQ(player->frameIndex, 0);
  EXPECT_EQ(player->state, FrameAnimPlayState::End);
  EXPECT_EQ(finishes, std::vector<std::string>{"coin"});
}

TEST_F(FrameAnimTest, TheLoopIntervalPausesBetweenCycles) {
  FrameAnimPlayer* player = Make(File(false, 2, 0.5f));
  player->Play();
  last = sprite->spriteName();
  Run(7);  // 0.35 s: the first cycle is through (0.3 s) and the pause began
  EXPECT_TRUE(player->IsLoopInterval);
  const std::vector<std::string> firstCycle{"f1", "f2"};
  EXPECT_EQ(changes, firstCycle);
  Run(8);  // 0.75 s: still paused (0.5 s from about 0.3 s)
  EXPECT_EQ(changes, firstCycle);
  // This makes 1.75 s in all, beyond the 1.1 s of two 0.3 s cycles and the 0.5 s pause.
  Run(20);
  EXPECT_EQ(player->state, FrameAnimPlayState::End);
  EXPECT_EQ(finishes.size(), 1u);
}

TEST_F(FrameAnimTest, ASecondPlayPlaysAllItsCyclesAgain) {
  FrameAnimPlayer* player = Make(File(false, 2, 0));
  player->Play();
  Run(40);
  ASSERT_EQ(finishes.size(), 1u);
  player->Play();
  // Play refills the player's own countdown from the description. Counting down LoopTimes itself
  // would leave too few cycles for a second Play.
  EXPECT_EQ(player->loopsLeft(), 2);
  last = sprite->spriteName();
  changes.clear();
  Run(40);
  EXPECT_EQ(changes.size(), 5u);  // two full cycles, not one
  EXPECT_EQ(finishes.size(), 2u);
  EXPECT_EQ(player->anim->LoopTimes, 2);  // the file's count is untouched
}

// With a delta of 0 the player still moves one frame per update. It neither skips through the
// whole cycle at once nor gets stuck.
TEST_F(FrameAnimTest, AFrameOfNoLengthLastsOneUpdate) {
  FrameAnimPlayer* player = Make(File(false, 1, 0, 0));
  player->Play();
  last = sprite->spriteName();
  Run(1);
  EXPECT_EQ(changes, std::vector<std::string>{"f1"});
  Run(1);
  EXPECT_EQ(changes, (std::vector<std::string>{"f1", "f2"}));
  Run(1);
  EXPECT_EQ(player->state, FrameAnimPlayState::End);
}

TEST_F(FrameAnimTest, AutoPlayStartsOnceLoaded) {
  FrameAnimPlayer* player = Make(File(true, 1, 0), true);
  // Waking up only makes the player ready; playing begins in a later update.
  EXPECT_EQ(player->state, FrameAnimPlayState::Ready);
  last = sprite->spriteName();
  Run(20);
  // 20 steps are 1 s, about ten frame changes. Six already exceed the single cycle that LoopTimes
  // names, so IsLoop overrides the count.
  EXPECT_GE(changes.size(), 6u);  // looping for ever
  EXPECT_TRUE(finishes.empty());
}

// Each object lacks one thing: a name, readable JSON, or a sprite. The errors appear as the object
// is activated.
TEST_F(FrameAnimTest, BadSetUpsAreErrorLines) {
  testing_support::LogCapture log;
  kelvo::GameObject* object = Child("plain");
  object->SetActive(false);
  auto* player = object->AddComponent<FrameAnimPlayer>();
  object->SetActive(true);
  EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "FrameAnimPlayer.AnimationName must not be empty."));
  EXPECT_FALSE(player->isInited);

  kelvo::GameObject* other = Child("bad");
  other->SetActive(false);
  auto* broken = other->AddComponent<FrameAnimPlayer>();
  broken->AnimationName = "x";
  broken->ConfigText = "{nope";
  other->SetActive(true);
  EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "FrameAnimPlayer.Awake. Creating Animation Error."));

  kelvo::GameObject* noSprite = Child("nosprite");
  noSprite->SetActive(false);
  auto* lonely = noSprite->AddComponent<FrameAnimPlayer>();
  lonely->AnimationName = "x";
  // The description is valid here, so the missing UISprite is the only possible cause of the
  // message.
  lonely->ConfigText = File(false, 1, 0);
  noSprite->SetActive(true);
  EXPECT_TRUE(log.Contains("FrameAnimPlayer.Awake UISprite is not found."));
}

}  // namespace
}  // namespace ui_test
