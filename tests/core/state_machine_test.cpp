/*
 * Checks the order in which a VantorFSMStateMachine calls its states, and what it does with
 * changes it refuses. Each test adds states that write their calls into a shared journal, drives
 * the machine through Update, ChangeState and Release, and compares the journal with the expected
 * lines. Tests clear the journal after the set-up steps, so that the comparison covers only the
 * step in question. Error and warning texts are checked through a log capture.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/VantorFSM.h"
#include "support/log_capture.h"

using Marlo::VantorFSMState;
using Marlo::VantorFSMStateMachine;
using testing_support::LogCapture;

namespace {

// Writes every call it gets into a shared journal, e.g. "AppUpdate.enter(AppStartup)".
class JournalState : public VantorFSMState {
 public:
  // The journal is held by reference and must outlive the state.
  JournalState(std::uint32_t id, std::string name, std::vector<std::string>& journal)
      : VantorFSMState(id, std::move(name)), journal_(journal) {}
  // Cuts the text to four characters instead of rounding: 0.5 prints as "0.500000" and is kept as
  // "0.50".
  void Update(float deltaTime, float) override {
    journal_.push_back(Name() + ".update(" + std::to_string(deltaTime).substr(0, 4) + ")");
  }
  void OnEnter(VantorFSMState* pre) override { journal_.push_back(Name() + ".enter(" + NameOf(pre) + ")"); }
  void OnLeave(VantorFSMState* next) override { journal_.push_back(Name() + ".leave(" + NameOf(next) + ")"); }

 private:
  // A null neighbour is normal: the first state entered has no predecessor, and a release has no
  // successor.
  static std::string NameOf(VantorFSMState* state) { return state ? state->Name() : "null"; }
  std::vector<std::string>& journal_;
};

class StateMachineTest : public ::testing::Test {
 protected:
  // A failed assertion in here ends only this helper, and the calling test goes on.
  void AddBootStates() {
    ASSERT_TRUE(machine.AddState(State(0, "AppStartup"), true));
    ASSERT_TRUE(machine.AddState(State(1, "AppUpdate"), false));
    ASSERT_TRUE(machine.AddState(State(2, "AppRun"), false));
  }
  std::unique_ptr<JournalState> State(std::uint32_t id, const char* name) {
    return std::make_unique<JournalState>(id, name, journal);
  }

  // Declared before the machine so that it is destroyed after it: the states the machine owns
  // refer to this vector.
  std::vector<std::string> journal;
  VantorFSMStateMachine machine;
  LogCapture log;
};

TEST_F(StateMachineTest, StartStateIsEnteredOnTheFirstTickOnly) {
  AddBootStates();
  // Adding states, even the start state, calls none of them.
  EXPECT_TRUE(journal.empty());
  EXPECT_FALSE(machine.IsInit());
  machine.Update(0.5f, 0.5f);
  machine.Update(0.25f, 0.25f);
  EXPECT_EQ(journal,
            (std::vector<std::string>{"AppStartup.enter(null)", "AppStartup.update(0.50)", "AppStartup.update(0.25)"}));
  EXPECT_TRUE(machine.IsInit());
}

TEST_F(StateMachineTest, DuplicateStateNumberIsRefusedAndTheFirstStays) {
  AddBootStates();
  VantorFSMState* first = machine.GetStateByID(1);
  EXPECT_FALSE(machine.AddState(State(1, "Intruder"), false));
  // Comparing pointers shows that the first object itself was kept, not replaced by an equal one.
  EXPECT_EQ(machine.GetStateByID(1), first);
  EXPECT_EQ(machine.GetStateByID(1)->Name(), "AppUpdate");
  EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "FSMStateMachine:AddState Already have state id=1"));
}

TEST_F(StateMachineTest, ALaterStartStateReplacesAnEarlierOne) {
  ASSERT_TRUE(machine.AddState(State(0, "AppStartup"), true));
  ASSERT_TRUE(machine.AddState(State(2, "AppRun"), true));
  machine.Update(0.5f, 0.5f);
  // The earlier start state must not be entered first and then left; the later one takes its place
  // before anything runs.
  EXPECT_EQ(journal.front(), "AppRun.enter(null)");
}

TEST_F(StateMachineTest, ChangeLeavesTheOldStateBeforeEnteringTheNewOne) {
  AddBootStates();
  machine.Update(0.5f, 0.5f);
  journal.clear();
  EXPECT_TRUE(machine.ChangeState(1));
  // Both calls are made inside ChangeState, without waiting for a tick, and each state is told who
  // the other is.
  EXPECT_EQ(journal, (std::vector<std::string>{"AppStartup.leave(AppUpdate)", "AppUpdate.enter(AppStartup)"}));
  EXPECT_EQ(machine.CurState()->ID(), 1u);
  EXPECT_EQ(machine.PreState()->ID(), 0u);
  EXPECT_TRUE(log.Contains(kelvo::LogType::Warning, "FSMState change AppStartup --> AppUpdate"));
  // The new state ticks from the next tick on, without being entered again.
  journal.clear();
  machine.Update(0.5f, 0.5f);
  EXPECT_EQ(journal, (std::vector<std::string>{"AppUpdate.update(0.50)"}));
}

TEST_F(StateMachineTest, RefusedChangesLeaveEverythingAsItWas) {
  struct Case {
    std::uint32_t target;
    const char* errorLine;
  };
  // State 0 is already the current one, and state 7 was never added.
  for (const Case& c : {Case{0, "FSMStateMachine:ChangeState error. the state is same CurState=0"},
                        Case{7, "FSMStateMachine:ChangeState error. next state is null =7"}}) {
    SCOPED_TRACE(c.target);
    journal.clear();
    log.Clear();
    // A new machine for each case keeps the check for an empty previous state independent of the
    // case before.
    VantorFSMStateMachine fresh;
    ASSERT_TRUE(fresh.AddState(State(0, "AppStartup"), true));
    fresh.Update(0.5f, 0.5f);
    journal.clear();
    EXPECT_FALSE(fresh.ChangeState(c.target));
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(fresh.CurState()->ID(), 0u);
    EXPECT_EQ(fresh.PreState(), nullptr);
    EXPECT_TRUE(log.Contains(kelvo::LogType::Error, c.errorLine)) << log.Dump();
  }
}

TEST_F(StateMachineTest, ReleaseLeavesTheCurrentStateTowardsNothing) {
  AddBootStates();
  machine.Update(0.5f, 0.5f);
  ASSERT_TRUE(machine.ChangeState(2));
  journal.clear();
  machine.Release();
  EXPECT_EQ(journal, (std::vector<std::string>{"AppRun.leave(null)"}));
  EXPECT_EQ(machine.CurState(), nullptr);
  machine.Release();
  // A tick after the release must not enter the start state again, and the second release must not
  // leave twice, so the journal stays at its one line.
  machine.Update(0.5f, 0.5f);
  EXPECT_EQ(journal.size(), 1u);
}

// With no start state there is nothing to enter, and that counts as a quiet no-op, not an error.
TEST_F(StateMachineTest, MachineWithoutStatesTicksAndReleasesQuietly) {
  machine.Update(0.5f, 0.5f);
  machine.Release();
  EXPECT_EQ(machine.CurState(), nullptr);
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(log.Count(kelvo::LogType::Error, ""), 0);
}

TEST_F(StateMachineTest, ChangeBeforeTheFirstTickDoesNotEnterTwice) {
  AddBootStates();
  ASSERT_TRUE(machine.ChangeState(1));
  machine.Update(0.5f, 0.5f);
  // The start state is already current once added, so it is left although it was never entered.
  // The first tick then finds the new state entered and only updates it.
  EXPECT_EQ(journal, (std::vector<std::string>{"AppStartup.leave(AppUpdate)", "AppUpdate.enter(AppStartup)",
                                               "AppUpdate.update(0.50)"}));
}

}  // namespace
