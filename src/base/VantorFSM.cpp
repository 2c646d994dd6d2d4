/*
 * Keeps states in a map by number and moves a plain pointer among them. The start state is entered
 * lazily by the first Update, whereas ChangeState leaves the old state and enters the new one
 * within the call, and Release leaves without a successor.
 */
#include "base/VantorFSM.h"

#include <string>

#include "base/Logger.h"

namespace Marlo {

bool VantorFSMStateMachine::AddState(std::unique_ptr<VantorFSMState> state, bool isStart) {
  if (!state) return false;
  const std::uint32_t id = state->ID();
  if (stateMap.count(id) != 0) {
    Logger::Error("FSMStateMachine:AddState Already have state id=" + std::to_string(id));
    return false;
  }
  // Taken before the move empties `state`; the pointer stays valid because map entries are never
  // erased.
  VantorFSMState* added = state.get();
  stateMap.emplace(id, std::move(state));
  if (isStart) curState = added;
  return true;
}

VantorFSMState* VantorFSMStateMachine::GetStateByID(std::uint32_t id) const {
  const auto found = stateMap.find(id);
  return found == stateMap.end() ? nullptr : found->second.get();
}

void VantorFSMStateMachine::Update(float delta, float unscale) {
  // A machine without any state has nothing to enter or tick.
  if (!curState) return;
  if (!isInit) {
    isInit = true;
    curState->OnEnter(nullptr);
  }
  curState->Update(delta, unscale);
}

bool VantorFSMStateMachine::ChangeState(std::uint32_t id) {
  if (curState && curState->ID() == id) {
    Logger::Error("FSMStateMachine:ChangeState error. the state is same CurState=" + std::to_string(id));
    return false;
  }
  VantorFSMState* next = GetStateByID(id);
  if (!next) {
    Logger::Error("FSMStateMachine:ChangeState error. next state is null =" + std::to_string(id));
    return false;
  }
  if (curState) {
    preState = curState;
    Logger::Warning("FSMState change " + preState->Name() + " --> " + next->Name());
    // During OnLeave the machine still reports the old state as current; curState moves on only
    // afterwards.
    preState->OnLeave(next);
  }
  curState = next;
  // The new state is entered here, so the first tick must not enter it again.
  isInit = true;
  curState->OnEnter(preState);
  return true;
}

void VantorFSMStateMachine::Release() {
  if (!curState) return;
  VantorFSMState* leaving = curState;
  // Cleared before the callback, so an Update or second Release made from OnLeave finds no current
  // state and returns.
  curState = nullptr;
  leaving->OnLeave(nullptr);
}

}  // namespace Marlo
