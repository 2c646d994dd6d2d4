/*
 * Drives coroutine routines through the frame loop and checks when they resume, how they end and
 * that their frames are freed. The fixture's host component starts most routines and writes its
 * Update and LateUpdate calls into the same event list the routines write to, so order within a
 * frame can be read off. StepFrames moves the engine on, and the frame counter names the frame of
 * a resume. A guard object inside the routines counts live coroutine frames, which must fall to
 * zero when a routine ends, is stopped or loses its host.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/routine/routine.h"
#include "engine/routine/scheduler.h"
#include "engine/time/time.h"
#include "support/engine_world.h"
#include "support/log_capture.h"

namespace engine_routine_tests {
namespace {

using kelvo::GameObject;
using kelvo::Routine;
using kelvo::RoutineHandle;
using kelvo::Time;
using ::testing::ElementsAre;

// The events pointer must be set before the first frame is stepped, because both callbacks use it
// without a null check; the fixture does so right after adding the component.
struct Host : kelvo::Behaviour {
  std::vector<std::string>* events = nullptr;
  void Update() override { events->push_back("Update"); }
  void LateUpdate() override { events->push_back("LateUpdate"); }
};

// Counts live coroutine frames: one lives in every routine below.
struct FrameGuard {
  explicit FrameGuard(int* live) : live_(live) { ++*live_; }
  ~FrameGuard() { --*live_; }
  // A copy would lower the count when destroyed without having raised it, so copying is ruled out.
  FrameGuard(const FrameGuard&) = delete;
  FrameGuard& operator=(const FrameGuard&) = delete;
  int* live_;
};

// An operation that finishes when a test sets the flag, which lets the test pick the exact frame.
class FlagOperation : public kelvo::AsyncOperation {
 public:
  bool isDone() const override { return done; }
  bool done = false;
};

class Routines : public testing_support::EngineTest {
 public:  // the routines below reach the fixture through a pointer
  void SetUp() override {
    EngineTest::SetUp();
    host_ = GameObject::Create("host")->AddComponent<Host>();
    host_->events = &events_;
  }
  // Stamps the entry with the current frame, so "end" noted in frame 2 reads "end@2". The '@' also
  // tells notes apart from the host's plain entries.
  void Note(const std::string& what) { events_.push_back(what + "@" + std::to_string(Time::frameCount())); }
  std::vector<int> Frames() const { return frames_; }

  Routine CountFrames(int waits) {
    // The guard lives in the coroutine frame, so it is released when the body ends and also when
    // the frame is destroyed in the middle of a wait.
    FrameGuard guard(&liveFrames_);
    for (int i = 0; i < waits; ++i) {
      co_await kelvo::NextFrame();
      frames_.push_back(Time::frameCount());
    }
  }

  Host* host_ = nullptr;
  std::vector<std::string> events_;
  std::vector<int> frames_;
  int liveFrames_ = 0;
  // Held here until a routine moves it into its wait, after which this member is null.
  std::shared_ptr<FlagOperation> pendingShared_;
};

TEST_F(Routines, RunsAtOnceToTheFirstWaitThenOncePerFrame) {
  RoutineHandle handle = host_->StartCoroutine(CountFrames(3));
  EXPECT_TRUE(handle.running());
  // The guard is made in the body's first line, so a count of 1 before any frame shows that the
  // start ran the body at once.
  EXPECT_EQ(1, liveFrames_);
  // Two frames more than the three waits, so an extra resume would show up in the list.
  StepFrames(5);
  EXPECT_THAT(frames_, ElementsAre(1, 2, 3));
  EXPECT_FALSE(handle.running());
  EXPECT_EQ(0, liveFrames_);
}

TEST_F(Routines, NextFrameResumesAfterUpdateBeforeLateUpdate) {
  // The lambda captures nothing and gets its state as parameters. Parameters are copied into the
  // coroutine frame, but captures stay in the lambda object, a temporary that is gone after this
  // statement, so a captured value read after the wait would dangle.
  host_->StartCoroutine([](Routines* self) -> Routine {
    co_await kelvo::NextFrame();
    self->events_.push_back("routine");
  }(this));
  StepFrames(1);
  EXPECT_THAT(events_, ElementsAre("Update", "routine", "LateUpdate"));
}

// An expectedFrame of -1 means the wait never ends within the stepped frames.
struct TimedCase {
  const char* name;
  bool realtime;
  double seconds;
  float timeScale;
  double dt;
  int expectedFrame;
};

class TimedWaits : public Routines, public ::testing::WithParamInterface<TimedCase> {};

TEST_P(TimedWaits, ResumeOnTheExpectedFrame) {
  const TimedCase& c = GetParam();
  Time::setTimeScale(c.timeScale);
  int resumedAt = -1;
  // The case is taken by value so that the coroutine frame owns its copy; the result goes out
  // through a pointer to a local that outlives the steps.
  auto wait = [](TimedCase c, int* out) -> Routine {
    if (c.realtime) {
      co_await kelvo::WaitForSecondsRealtime(c.seconds);
    } else {
      co_await kelvo::WaitForSeconds(c.seconds);
    }
    *out = Time::frameCount();
  };
  host_->StartCoroutine(wait(c, &resumedAt));
  // Forty frames are well past the longest finite case, which ends on frame 10.
  StepFrames(40, c.dt);
  EXPECT_EQ(c.expectedFrame, resumedAt);
}

// The wait ends on the first frame whose summed time reaches the target. For 0.1 s with frames of
// 0.02 s, full speed adds 0.02 and takes 5 frames, half speed adds 0.01 and takes 10, and double
// speed adds 0.04 and takes 3 (0.12). Real time ignores the scale, so 0.05 s frames take 2 even
// when paused. A wait of zero still costs one frame, and a scaled wait at scale 0 stays at -1.
INSTANTIATE_TEST_SUITE_P(Table, TimedWaits,
                         ::testing::Values(TimedCase{"Scaled", false, 0.1, 1.0f, 0.02, 5},
                                           TimedCase{"HalfSpeed", false, 0.1, 0.5f, 0.02, 10},
                                           TimedCase{"DoubleSpeed", false, 0.1, 2.0f, 0.02, 3},
                                           TimedCase{"RealIgnoresScale", true, 0.1, 0.5f, 0.02, 5},
                                           TimedCase{"RealWhilePaused", true, 0.1, 0.0f, 0.05, 2},
                                           TimedCase{"ZeroWaitsAFrame", false, 0.0, 1.0f, 0.02, 1},
                                           TimedCase{"PausedNeverEnds", false, 0.1, 0.0f, 0.02, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Routines, RealTimeWaitFollowsTheInjectedClockNotFrames) {
  bool done = false;
  host_->StartCoroutine([](bool* done) -> Routine {
    co_await kelvo::WaitForSecondsRealtime(1.0);
    *done = true;
  }(&done));
  StepFrames(2);
  EXPECT_FALSE(done);
  AdvanceRealTime(1.0);  // a long stall between frames
  // One step is enough after the jump: the elapsed clock time decides, not the number of frames.
  StepFrames(1);
  EXPECT_TRUE(done);
}

TEST_F(Routines, EndOfFrameResumesAfterLateUpdateAndAgainNextFrame) {
  host_->StartCoroutine([](Routines* self) -> Routine {
    co_await kelvo::WaitForEndOfFrame();
    self->Note("end");
    co_await kelvo::WaitForEndOfFrame();  // awaited during the end pass: next frame
    self->Note("end");
  }(this));
  StepFrames(2);
  // If the second wait were served in the same end pass, "end@1" would appear twice and "end@2"
  // not at all.
  EXPECT_THAT(events_, ElementsAre("Update", "LateUpdate", "end@1", "Update", "LateUpdate", "end@2"));
}

TEST_F(Routines, WaitUntilChecksOncePerFrameAfterUpdate) {
  int calls = 0;
  bool ready = false;
  host_->StartCoroutine([](int* calls, bool* ready, Routines* self) -> Routine {
    // The copies made by [=] are pointers, so the predicate sees the test's later change to ready.
    // Both locals live until after the last step.
    co_await kelvo::WaitUntil([=] {
      ++*calls;
      return *ready;
    });
    self->Note("ready");
  }(&calls, &ready, this));
  StepFrames(2);
  ready = true;
  StepFrames(2);
  // Frames 1 and 2 find false and frame 3 finds true. A check at the start or another in frame 4
  // would raise the count.
  EXPECT_EQ(3, calls);
  EXPECT_EQ(1, std::count(events_.begin(), events_.end(), "ready@3"));
}

TEST_F(Routines, AsyncOperationsByReferenceAndBySharedPointer) {
  FlagOperation byRef;
  pendingShared_ = std::make_shared<FlagOperation>();
  std::weak_ptr<FlagOperation> watch = pendingShared_;
  host_->StartCoroutine([](FlagOperation& byRef, Routines* self) -> Routine {
    // Awaited by reference, so the operation must outlive the wait; it is a local of the test and
    // does.
    co_await byRef;
    self->Note("ref");
    co_await std::move(self->pendingShared_);  // only the wait holds it now
    self->Note("shared");
    FlagOperation done;
    done.done = true;
    co_await done;  // already done: no wait
    self->Note("done");
  }(byRef, this));
  StepFrames(2);
  byRef.done = true;
  StepFrames(1);
  // The move has emptied the member, yet the operation is still alive below, so the wait itself
  // must be holding it.
  EXPECT_EQ(nullptr, pendingShared_);
  ASSERT_FALSE(watch.expired());
  // The pointer from lock() is a temporary and is dropped at once, so it does not keep the
  // operation alive for the expiry check at the end.
  watch.lock()->done = true;
  StepFrames(1);
  std::vector<std::string> notes;
  // The host's Update and LateUpdate entries have no '@' and are left out.
  for (const auto& e : events_) {
    if (e.find('@') != std::string::npos) notes.push_back(e);
  }
  EXPECT_THAT(notes, ElementsAre("ref@3", "shared@4", "done@4"));
  EXPECT_TRUE(watch.expired());
}

// Logs the frame it ends on. With frames at 0 it never suspends and finishes inside the step that
// started it.
Routine Child(Routines* self, int* live, int frames, std::vector<int>* log) {
  FrameGuard guard(live);
  for (int i = 0; i < frames; ++i) co_await kelvo::NextFrame();
  log->push_back(Time::frameCount());
}

TEST_F(Routines, NestedRoutinesRunAndResumeTheirParent) {
  std::vector<int> log;
  host_->StartCoroutine([](Routines* self, std::vector<int>* log) -> Routine {
    FrameGuard guard(&self->liveFrames_);
    co_await Child(self, &self->liveFrames_, 2, log);
    log->push_back(100 + Time::frameCount());  // same frame as the child's end
    Routine quick = Child(self, &self->liveFrames_, 0, log);
    co_await quick;  // finishes without waiting: no frame lost
    log->push_back(200 + Time::frameCount());
  }(this, &log));
  // The start runs through the parent into the child's first wait, so both frames are alive before
  // any step.
  EXPECT_EQ(2, liveFrames_);
  StepFrames(4);
  // The child ends on frame 2 and logs 2, the parent goes on in that frame with 102, the quick
  // child logs 2 again, and the parent ends with 202.
  EXPECT_THAT(log, ElementsAre(2, 102, 2, 202));
  EXPECT_EQ(0, liveFrames_);
}

// The running routine knows its own handle from its first step on (before
// StartCoroutine has returned it), also one started from inside another
// routine's step; outside routine code there is none.
TEST_F(Routines, CurrentNamesTheRoutineWhoseCodeRuns) {
  struct Seen {
    std::vector<RoutineHandle> outer, inner, outerAfterInner;
    // Filled in after the inner routine has already run to its first wait, so the inner routine
    // has to learn its handle from Current().
    RoutineHandle innerStarted;
  } seen;
  EXPECT_FALSE(kelvo::RoutineScheduler::Current());
  const RoutineHandle outer = host_->StartCoroutine([](Host* host, Seen* seen) -> Routine {
    seen->outer.push_back(kelvo::RoutineScheduler::Current());
    seen->innerStarted = host->StartCoroutine([](Seen* seen) -> Routine {
      seen->inner.push_back(kelvo::RoutineScheduler::Current());
      co_await kelvo::NextFrame();
      seen->inner.push_back(kelvo::RoutineScheduler::Current());
    }(seen));
    // The inner routine's step ran inside this one, so Current() must have gone back to the outer
    // handle.
    seen->outerAfterInner.push_back(kelvo::RoutineScheduler::Current());
    co_await kelvo::NextFrame();
    seen->outer.push_back(kelvo::RoutineScheduler::Current());
  }(host_, &seen));
  EXPECT_FALSE(kelvo::RoutineScheduler::Current());
  StepFrames(1);
  EXPECT_FALSE(kelvo::RoutineScheduler::Current());
  // Both handles must be real first: if everything were empty, the comparisons below could match
  // empty with empty.
  ASSERT_TRUE(outer && seen.innerStarted);
  EXPECT_NE(outer, seen.innerStarted);
  EXPECT_THAT(seen.outer, ElementsAre(outer, outer));
  EXPECT_THAT(seen.outerAfterInner, ElementsAre(outer));
  EXPECT_THAT(seen.inner, ElementsAre(seen.innerStarted, seen.innerStarted));
}

TEST_F(Routines, StoppingTheOuterRoutineDestroysNestedFrames) {
  std::vector<int> log;
  RoutineHandle handle = host_->StartCoroutine([](Routines* self, std::vector<int>* log) -> Routine {
    FrameGuard guard(&self->liveFrames_);
    co_await Child(self, &self->liveFrames_, 10, log);
    log->push_back(-1);
  }(this, &log));
  StepFrames(2);
  EXPECT_EQ(2, liveFrames_);
  // The child is the one waiting, but the handle names the outer routine. Stopping it must free
  // both frames at once, without another step.
  host_->StopCoroutine(handle);
  EXPECT_EQ(0, liveFrames_);
  EXPECT_FALSE(handle.running());
  // Twelve frames are more than the child's ten waits, so a child that had survived would have
  // written to the log by now.
  StepFrames(12);
  EXPECT_TRUE(log.empty());
}

TEST_F(Routines, DestroyingTheHostMidWaitEndsItsRoutines) {
  RoutineHandle handle = host_->StartCoroutine(CountFrames(100));
  StepFrames(2);
  kelvo::Object::Destroy(host_->gameObject());
  StepFrames(1);  // resumes once more, then the host goes at frame end
  EXPECT_EQ(0, liveFrames_);
  EXPECT_FALSE(handle.running());
  StepFrames(3);
  EXPECT_THAT(frames_, ElementsAre(1, 2, 3));
}

TEST_F(Routines, DestroyImmediateOfTheHostFromItsRoutineWaitsForFrameEnd) {
  // The raw host_ dangles once the host is destroyed, so this handle is what can still be asked
  // whether it is alive.
  kelvo::Handle<Host> host(host_);
  host_->StartCoroutine([](Host* host, Routines* self) -> Routine {
    FrameGuard guard(&self->liveFrames_);
    co_await kelvo::NextFrame();
    // The routine being run belongs to this host, so the removal is put off to the end of the
    // frame; until then the pointer and the coroutine frame stay valid.
    kelvo::Object::DestroyImmediate(host->gameObject());
    host->events->push_back("host still usable");  // no use after free
    co_await kelvo::NextFrame();
    host->events->push_back("never");
  }(host_, this));
  StepFrames(1);
  EXPECT_FALSE(host.alive());
  EXPECT_EQ(0, liveFrames_);
  // Read from the fixture's own list, which outlives the host that wrote into it.
  EXPECT_EQ(1, std::count(events_.begin(), events_.end(), "host still usable"));
  StepFrames(1);
  EXPECT_EQ(0, std::count(events_.begin(), events_.end(), "never"));
}

TEST_F(Routines, DeactivatingStopsRoutinesDisablingDoesNot) {
  RoutineHandle survives = host_->StartCoroutine(CountFrames(100));
  host_->setEnabled(false);
  StepFrames(2);
  EXPECT_TRUE(survives.running());
  EXPECT_EQ(2u, frames_.size());
  host_->gameObject()->SetActive(false);
  // Deactivation takes effect inside SetActive, with no frame stepped in between, whereas the
  // disabled host above still got its two resumes.
  EXPECT_FALSE(survives.running());
  EXPECT_EQ(0, liveFrames_);

  testing_support::LogCapture log;
  RoutineHandle refused = host_->StartCoroutine(CountFrames(1));
  EXPECT_FALSE(refused);
  EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "inactive"));
  EXPECT_EQ(0, liveFrames_);  // the refused routine's frame is gone too
}

TEST_F(Routines, ExceptionEndsOnlyThatRoutine) {
  testing_support::LogCapture log;
  std::vector<int> log2;
  host_->StartCoroutine([](Routines* self) -> Routine {
    FrameGuard guard(&self->liveFrames_);
    co_await kelvo::NextFrame();
    throw std::runtime_error("routine broke");
  }(this));
  host_->StartCoroutine([](Routines* self, std::vector<int>* log2) -> Routine {
    // The child's exception is logged and not rethrown at this co_await, so the parent resumes in
    // the frame where the child broke.
    co_await [](Routines* self) -> Routine {
      FrameGuard guard(&self->liveFrames_);
      co_await kelvo::NextFrame();
      throw std::runtime_error("child broke");
    }(self);
    log2->push_back(Time::frameCount());  // the parent goes on
  }(this, &log2));
  host_->StartCoroutine(CountFrames(3));
  StepFrames(4);
  EXPECT_EQ(1, log.Count(kelvo::LogType::Exception, "routine broke"));
  EXPECT_EQ(1, log.Count(kelvo::LogType::Exception, "child broke"));
  EXPECT_THAT(log2, ElementsAre(1));
  // A routine started after the two that break still gets its resumes, so an exception does not
  // cut the pass short.
  EXPECT_THAT(frames_, ElementsAre(1, 2, 3));
  EXPECT_EQ(0, liveFrames_);
}

TEST_F(Routines, ThrowingPredicateIsLoggedAndEndsTheRoutine) {
  testing_support::LogCapture log;
  RoutineHandle handle = host_->StartCoroutine(
      []() -> Routine { co_await kelvo::WaitUntil([]() -> bool { throw std::runtime_error("predicate broke"); }); }());
  StepFrames(2);
  // Two frames were stepped but one line logged: the predicate throws at its first check and is
  // not called again.
  EXPECT_EQ(1, log.Count(kelvo::LogType::Exception, "predicate broke"));
  EXPECT_FALSE(handle.running());
}

TEST_F(Routines, ARoutineCanStopItselfAndStartOthers) {
  // The routine needs a place to read its own handle from, and that is filled when StartCoroutine
  // returns. The first read comes after a wait, so the value is there by then; owned frees it at
  // the end of the test.
  RoutineHandle* self = new RoutineHandle();
  std::unique_ptr<RoutineHandle> owned(self);
  *self = host_->StartCoroutine([](Routines* t, Host* host, RoutineHandle* self) -> Routine {
    co_await kelvo::NextFrame();
    // Started during the resumes of frame 1, its first wait ends in the next frame, hence the
    // single entry 2 below.
    host->StartCoroutine(t->CountFrames(1));
    // The routine is stopping itself while its code runs, so its frame cannot be destroyed here;
    // it goes at the next wait.
    host->StopCoroutine(*self);
    t->Note("after stop");  // runs on until the next wait
    co_await kelvo::NextFrame();
    t->Note("never");
  }(this, host_, self));
  StepFrames(3);
  EXPECT_EQ(1, std::count(events_.begin(), events_.end(), "after stop@1"));
  EXPECT_EQ(0, std::count(events_.begin(), events_.end(), "never@2"));
  EXPECT_THAT(frames_, ElementsAre(2));
  EXPECT_EQ(0, liveFrames_);
}

TEST_F(Routines, StopAllAndResetClearEverything) {
  host_->StartCoroutine(CountFrames(50));
  host_->StartCoroutine(CountFrames(50));
  kelvo::RoutineScheduler::Start(CountFrames(50));  // no host
  EXPECT_EQ(3u, kelvo::RoutineScheduler::count());
  host_->StopAllCoroutines();
  // Stopping by host leaves the routine that was started without one, and it takes the reset of
  // the player to clear it.
  EXPECT_EQ(1u, kelvo::RoutineScheduler::count());
  EXPECT_EQ(1, liveFrames_);
  kelvo::Player::Reset();
  EXPECT_EQ(0u, kelvo::RoutineScheduler::count());
  EXPECT_EQ(0, liveFrames_);
}

TEST_F(Routines, NeverStartedRoutineFreesItsFrame) {
  { Routine unused = CountFrames(5); }
  EXPECT_EQ(0, liveFrames_);  // the body never ran: no guard was made
  // A default-made Routine holds no coroutine, and starting it gives an empty handle.
  EXPECT_FALSE(kelvo::RoutineScheduler::Start(Routine{}));
}

}  // namespace
}  // namespace engine_routine_tests
