#pragma once
// The application state machine: numbered states that follow each other,
// entered on the machine's first tick and left when the machine is released.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Marlo {

// The state numbers of the app's boot; also pick the progress captions.
enum GameStateType : std::uint32_t {
  AppStartup = 0,
  AppUpdate = 1,
  AppRun = 2,
};

class VantorFSMState {
 public:
  virtual ~VantorFSMState() = default;
  std::uint32_t ID() const { return id; }
  const std::string& Name() const { return name; }

  // Every frame while the state is current.
  virtual void Update(float deltaTime, float unscaleTime) = 0;
  // `pre` is the state that was left, or null for the first state.
  virtual void OnEnter(VantorFSMState* pre) = 0;
  // `next` is the state that follows, or null when the machine is released.
  virtual void OnLeave(VantorFSMState* next) = 0;

 protected:
  VantorFSMState(std::uint32_t stateId, std::string stateName) : id(stateId), name(std::move(stateName)) {}

 private:
  std::uint32_t id;
  std::string name;
};

// Owns its states for its whole life; states are never removed.
class VantorFSMStateMachine {
 public:
  // Registers `state`; a number already registered logs an error and the
  // offered state is dropped. A start state becomes current (not yet entered).
  bool AddState(std::unique_ptr<VantorFSMState> state, bool isStart);
  VantorFSMState* GetStateByID(std::uint32_t id) const;
  // Enters the start state on the first call, then ticks the current state.
  void Update(float delta, float unscale);
  // Leaves the current state and enters state `id` at once.
  bool ChangeState(std::uint32_t id);
  // Leaves the current state, if any.
  void Release();

  bool IsInit() const { return isInit; }
  VantorFSMState* CurState() const { return curState; }
  VantorFSMState* PreState() const { return preState; }
  const std::map<std::uint32_t, std::unique_ptr<VantorFSMState>>& StateMap() const { return stateMap; }

 private:
  std::map<std::uint32_t, std::unique_ptr<VantorFSMState>> stateMap;
  bool isInit = false;
  VantorFSMState* curState = nullptr;
  VantorFSMState* preState = nullptr;
};

}  // namespace Marlo
