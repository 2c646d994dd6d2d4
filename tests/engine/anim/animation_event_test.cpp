/*
 * Checks that events in an animation clip call methods by name on a component beside the
 * Animation. The method names are registered once at start-up, Make() then builds an object with a
 * playing clip, and the tests step time and compare the journal of calls. The journal keeps the
 * order of calls, so missing, doubled and misplaced events all show.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/animation.h"
#include "engine/core/game_object.h"
#include "engine/core/message.h"
#include "support/engine_world.h"

namespace {

class EventJournal : public kelvo::Behaviour {
 public:
  std::vector<std::string> heard;
  void OnHit(const kelvo::MessageArg& arg) {
    // The pointer form of any_cast gives null for another type instead of throwing, so a wrong
    // argument is recorded as "?".
    const auto* event = std::any_cast<kelvo::AnimationEvent>(&arg);
    heard.push_back(event != nullptr ? event->functionName + ":" + event->stringParameter : "?");
  }
  void OnEnd() { heard.push_back("end"); }
};

// The variable exists to run the registration during static initialization, before a test can play
// a clip.
const bool kRegistered = [] {
  kelvo::MessageMethods::Register<EventJournal>("OnHit", &EventJournal::OnHit);
  kelvo::MessageMethods::Register<EventJournal>("OnEnd", &EventJournal::OnEnd);
  return true;
}();

class AnimationEventTest : public testing_support::EngineTest {
 protected:
  // The event at 0.2 s names a method that is not registered, and it must leave no trace in the
  // journal.
  EventJournal* Make(const char* wrapMode) {
    kelvo::GameObject* object = kelvo::GameObject::Create("bomb");
    auto* animation = object->AddComponent<kelvo::Animation>();
    journal = object->AddComponent<EventJournal>();
    std::string error;
    auto clip = kelvo::AnimationClip::FromJson(
        "boom",
        std::string(R"({"wrapMode": ")") + wrapMode +
            R"(", "curves": [{"property": "localPosition.x", "keys": [[0, 0, 0, 0], [1, 1, 0, 0]]}],
               "events": [{"time": 0.5, "function": "OnHit", "string": "half"}, {"time": 1, "function": "OnEnd"},
                          {"time": 0.2, "function": "NobodyListens"}]})",
        &error);
    EXPECT_NE(clip, nullptr) << error;
    animation->AddClip(clip, "boom");
    animation->Play("boom");
    return journal;
  }
  EventJournal* journal = nullptr;
};

TEST_F(AnimationEventTest, EventsAreCalledByNameWhenTheirTimeIsPassed) {
  Make("Once");
  // At 0.4 s only the event without a listener has passed.
  StepFrames(4, 0.1);
  EXPECT_TRUE(journal->heard.empty());
  StepFrames(1, 0.1);
  EXPECT_EQ(journal->heard, std::vector<std::string>{"OnHit:half"});
  // Runs on to 1.5 s: the event on the clip's very end is still called, and neither is called
  // twice.
  StepFrames(10, 0.1);
  EXPECT_EQ(journal->heard, (std::vector<std::string>{"OnHit:half", "end"}));
}

TEST_F(AnimationEventTest, ALoopingClipCallsThemEveryLoop) {
  Make("Loop");
  StepFrames(26, 0.1);  // 2.6 s: halves at 0.5, 1.5, 2.5; ends at 1, 2
  EXPECT_EQ(journal->heard, (std::vector<std::string>{"OnHit:half", "end", "OnHit:half", "end", "OnHit:half"}));
}

}  // namespace
