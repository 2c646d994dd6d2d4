#pragma once
// A run of the app with the script host up and a native host of the test's
// choice: the scripts listen to every native event a case names, and the
// test runs Lua chunks and reads what reached "LuaAPI.Native.OnNotify".

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/core_world.h"
#include "sdk/scripted/ScriptedNativeHost.h"

class VarorAdiviz;

namespace core_test {

// Any request that would leave loopback goes to this listener (the
// proxy variables libcurl reads point at it) and counts as a fault; the
// system's URL opener is replaced by one that opens nothing.
class LoopbackOnly {
 public:
  LoopbackOnly();
  ~LoopbackOnly();
  LoopbackOnly(const LoopbackOnly&) = delete;
  LoopbackOnly& operator=(const LoopbackOnly&) = delete;
  int outsideRequests() const { return count_.load(); }

 private:
  int listener_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<int> count_{0};
  std::thread thread_;  // owned: joined by the destructor
};

class SdkWorld : public CoreWorld {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the run on a scripted host playing `scenario` (JSON text).
  void StartScripted(const std::string& scenario);
  // Starts the run on the desktop host (this one when given).
  void StartDesktop(std::shared_ptr<Marlo::NativeHost::INativeHost> desktop = nullptr);
  // Runs a Lua chunk; "" on success, else the error text.
  std::string Lua(const std::string& chunk);
  // The events the scripts heard since the last call, one per line:
  // "<Method> <first argument as text>" ("<Method> <Texture2D WxH>" for pictures).
  std::string Heard();
  // The scripted host's accepted calls since the last call.
  std::vector<std::string> NewCalls();

  std::shared_ptr<Marlo::NativeHost::ScriptedNativeHost> host;
  VarorAdiviz* root = nullptr;
  testing_support::LogCapture log;

 private:
  void Start();
  std::size_t callsSeen_ = 0;
  std::unique_ptr<LoopbackOnly> loopbackOnly_;
};

}  // namespace core_test
