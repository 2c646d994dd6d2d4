#include "net/utils/NetWorkUtils.h"

#include <gtest/gtest.h>

#include <netdb.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/application.h"
#include "engine/routine/scheduler.h"
#include "support/engine_world.h"
#include "support/log_capture.h"
#include "support/machine.h"

using testing_support::LogCapture;

namespace {

// "{code}>>{message}": a (possibly negative) number, ">>", a non-empty text.
bool IsResolverError(const std::string& text) {
  // For "-2>>Name" the separator is at 2 and the message starts at 4; "-2>>" is refused because 2
  // + 2 equals its size, so no message follows.
  const std::size_t separator = text.find(">>");
  if (separator == std::string::npos || separator + 2 >= text.size()) return false;
  // A leading minus is left out: "-2>>Name" gives the substring from 1 of length 2 - 1, which is
  // "2". A found separator means the text is not empty, so text[0] exists.
  const std::string code = text.substr(text[0] == '-' ? 1 : 0, separator - (text[0] == '-' ? 1 : 0));
  // all_of holds for an empty range, so ">>text" and "->>text" would pass without the check for an
  // empty code.
  return !code.empty() && std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
}

TEST(NetWorkUtilsResolve, AddressesAsText) {
  struct Case {
    std::string host;
    std::vector<std::string> accepted;  // the resolver decides which family comes first
  };
  const std::vector<Case> cases = {
      {"127.0.0.1", {"127.0.0.1"}},
      {"::1", {"0000:0000:0000:0000:0000:0000:0000:0001"}},
      {"2001:db8::ff00:42:8329", {"2001:0db8:0000:0000:0000:ff00:0042:8329"}},
      {"FE80::1:ABCD", {"fe80:0000:0000:0000:0000:0000:0001:abcd"}},
      {"localhost", {"127.0.0.1", "0000:0000:0000:0000:0000:0000:0000:0001"}},
  };
  for (const Case& c : cases) {
    if (c.host == "localhost" && !testing_support::LocalhostResolves()) continue;  // said below
    std::string error = "stale";
    const std::string address = NetWorkUtils::ResolveHostNameToIP(c.host, error);
    EXPECT_TRUE(error.empty()) << c.host << ": " << error;
    EXPECT_NE(std::find(c.accepted.begin(), c.accepted.end(), address), c.accepted.end())
        << c.host << " gave " << address;
  }
  if (!testing_support::LocalhostResolves()) GTEST_SKIP() << "\"localhost\" does not resolve on this machine";
}

TEST(NetWorkUtilsResolve, UnresolvableNameGivesEmptyAndCodeWithMessage) {
  std::string error;
  // The top-level name "invalid" is reserved and never registered, so this lookup fails on
  // whatever network the test runs.
  EXPECT_EQ(NetWorkUtils::ResolveHostNameToIP("no-such-host.invalid", error), "");
  EXPECT_TRUE(IsResolverError(error)) << error;
}

TEST(NetWorkUtilsReachability, FollowsTheEngineAndLogsWhenOffline) {
  using kelvo::NetworkReachability;
  for (const auto& [reachability, expected] : {std::pair{NetworkReachability::NotReachable, false},
                                               std::pair{NetworkReachability::ReachableViaCarrierDataNetwork, true},
                                               std::pair{NetworkReachability::ReachableViaLocalAreaNetwork, true}}) {
    kelvo::Application::SetReachabilityOverride(reachability);
    LogCapture log;
    EXPECT_EQ(NetWorkUtils::IsConnectedNetwork(), expected) << static_cast<int>(reachability);
    kelvo::Log::DeliverPending();
    EXPECT_EQ(log.Contains("Kelvo自带判断，没有联网"), !expected) << log.Dump();
  }
  kelvo::Application::SetReachabilityOverride(std::nullopt);
}

TEST(NetWorkUtilsDesktop, NetworkAlwaysPermittedAndTheDetectionScreenComesFromOutside) {
  EXPECT_EQ(NetWorkUtils::NET_WORK_PERMISSION, "android.permission.INTERNET");
  EXPECT_TRUE(NetWorkUtils::HasNetWorkPermission());
  NetWorkUtils::RequestNetWorkPermission();  // nothing to ask on desktop
  {
    LogCapture log;
    NetWorkUtils::OpenNetworkDetection(true);
    EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "no network detection screen is installed")) << log.Dump();
  }
  std::vector<bool> opened;
  NetWorkUtils::detectionScreen = [&](bool canSkip) { opened.push_back(canSkip); };
  NetWorkUtils::OpenNetworkDetection(true);
  NetWorkUtils::OpenNetworkDetection(false);
  NetWorkUtils::detectionScreen = nullptr;
  EXPECT_EQ(opened, (std::vector<bool>{true, false}));
}

class PingCheckTest : public testing_support::EngineTest {
 protected:
  struct Outcome {
    bool called = false;
    int time = 0;
    std::string error;
  };

  // Runs the ping routine, stepping frames with as much real time as game
  // time so the worker has the time the routine gives it.
  Outcome Ping(const std::string& host) {
    Outcome outcome;
    const kelvo::RoutineHandle handle =
        kelvo::RoutineScheduler::Start(NetWorkUtils::PingCheck(host, [&](int time, const std::string& error) {
          outcome = {true, time, error};
        }));
    // Limits the wait in real time. With 20 ms asleep per turn this is at most about 750 frames of
    // 0.02 s, or 15 s of game time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!outcome.called && std::chrono::steady_clock::now() < deadline) {
      StepFrames(1, 0.02);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The callback writes to the local outcome by reference, so after a timeout the routine must
    // be stopped before this method returns.
    kelvo::RoutineScheduler::Stop(handle);
    return outcome;
  }
};

TEST_F(PingCheckTest, LoopbackAnswers) {
  struct Case {
    const char* host;
    bool available;
    const char* missing;
  };
  const Case cases[] = {
      {"127.0.0.1", true, ""},
      {"::1", testing_support::HasIpv6Loopback(), "this machine has no IPv6 loopback (::1)"},
      {"localhost", testing_support::LocalhostResolves(), "\"localhost\" does not resolve on this machine"},
  };
  std::string skipped;
  for (const Case& c : cases) {
    if (!c.available) {
      skipped += std::string(c.missing) + "; ";
      continue;
    }
    const Outcome outcome = Ping(c.host);
    ASSERT_TRUE(outcome.called) << c.host;
    EXPECT_GE(outcome.time, 0) << c.host;
    EXPECT_TRUE(outcome.error.empty()) << c.host << ": " << outcome.error;
  }
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}

TEST_F(PingCheckTest, UnresolvableHostReportsMinusOneWithTheResolverError) {
  const Outcome outcome = Ping("no-such-host.invalid");
  ASSERT_TRUE(outcome.called);
  EXPECT_EQ(outcome.time, -1);
  EXPECT_TRUE(IsResolverError(outcome.error)) << outcome.error;
}

// A resolver held until the test lets it answer, noting the thread it ran on.
class HeldResolver {
 public:
  // A test that failed early still lets the worker finish before this goes.
  ~HeldResolver() {
    Release();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The worker uses this object's mutex and condition variable, so they must not be destroyed
    // while it is still inside the lookup. The wait is bounded so that a stuck worker cannot hang
    // the test run.
    while (NetWorkUtils::RunningPingWorkers() > 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  // The returned function keeps a pointer to this object, so the object must outlive each worker
  // that was given it. The host is ignored and the answer is the same failure each time.
  NetWorkUtils::Resolver resolver() {
    return [this](const std::string&, std::string& error) {
      std::unique_lock lock(mutex_);
      thread_ = std::this_thread::get_id();
      called_ = true;
      changed_.notify_all();
      // Waiting gives up the mutex, which lets the test call WaitCalled, thread and Release
      // meanwhile. The predicate covers a Release that came first, and after 20 s the worker goes
      // on regardless.
      changed_.wait_for(lock, std::chrono::seconds(20), [this] { return released_; });
      error = "-2>>Name or service not known";
      return std::string();
    };
  }
  bool WaitCalled() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [this] { return called_; });
  }
  // released_ is not set back, so the destructor may call this again after the test already has.
  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  std::thread::id thread() {
    std::lock_guard lock(mutex_);
    return thread_;
  }

 private:
  // Guards called_, released_ and thread_, which the worker and the test thread share; changed_
  // signals changes of the two flags.
  std::mutex mutex_;
  std::condition_variable changed_;
  bool called_ = false;
  bool released_ = false;
  std::thread::id thread_;
};

// The worker is held in its host lookup, so the routine is surely waiting
// when it is stopped; once the lookup returns, the worker ends and the
// callback is never called.
TEST_F(PingCheckTest, StoppedRoutineCancelsItsWorker) {
  // The worker count is not tied to one routine, so it must start at zero for the later zero to
  // mean that this test's worker ended.
  ASSERT_EQ(NetWorkUtils::RunningPingWorkers(), 0);
  HeldResolver resolver;
  const kelvo::RoutineHandle handle = kelvo::RoutineScheduler::Start(NetWorkUtils::PingCheck(
      "held.example", [](int, const std::string&) { ADD_FAILURE() << "callback after stop"; }, resolver.resolver()));
  ASSERT_TRUE(resolver.WaitCalled());
  StepFrames(1, 0.02);
  EXPECT_TRUE(handle.running());
  // Stop comes before Release, so the lookup's result can only arrive once the routine is gone.
  kelvo::RoutineScheduler::Stop(handle);
  resolver.Release();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (NetWorkUtils::RunningPingWorkers() > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(NetWorkUtils::RunningPingWorkers(), 0) << "the worker of a stopped ping did not end";
  StepFrames(2, 0.02);  // a late result must not reach the callback either
}

TEST_F(PingCheckTest, HostIsResolvedOnTheWorkerWhileFramesGoOn) {
  HeldResolver resolver;
  std::optional<std::pair<int, std::string>> outcome;
  const kelvo::RoutineHandle handle = kelvo::RoutineScheduler::Start(NetWorkUtils::PingCheck(
      "slow.example", [&](int time, const std::string& error) { outcome.emplace(time, error); }, resolver.resolver()));
  ASSERT_TRUE(resolver.WaitCalled());
  EXPECT_NE(resolver.thread(), std::this_thread::get_id());
  StepFrames(3, 0.02);  // frames go on while the resolver has not answered
  EXPECT_TRUE(handle.running());
  EXPECT_FALSE(outcome);
  resolver.Release();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!outcome && std::chrono::steady_clock::now() < deadline) {
    StepFrames(1, 0.02);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->first, -1);
  EXPECT_EQ(outcome->second, "-2>>Name or service not known");
}

TEST_F(PingCheckTest, ResolverThatNeverAnswersEndsAsATemporaryLookupFailure) {
  HeldResolver resolver;
  std::optional<std::pair<int, std::string>> outcome;
  kelvo::RoutineScheduler::Start(NetWorkUtils::PingCheck(
      "slow.example", [&](int time, const std::string& error) { outcome.emplace(time, error); }, resolver.resolver()));
  ASSERT_TRUE(resolver.WaitCalled());
  // These 300 frames run without sleeping, so game time passes the bound while the resolver, which
  // waits up to 20 s of real time, is still holding the worker.
  StepFrames(300, 0.02);  // six seconds of game time: past the routine's bound
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->first, -1);
  // The text is built from the constant because the number and the message of EAI_AGAIN differ
  // between platforms.
  EXPECT_EQ(outcome->second, std::to_string(EAI_AGAIN) + ">>" + ::gai_strerror(EAI_AGAIN));
  resolver.Release();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (NetWorkUtils::RunningPingWorkers() > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(NetWorkUtils::RunningPingWorkers(), 0);
}

TEST_F(PingCheckTest, WithoutCallbackEndsQuietly) {
  const kelvo::RoutineHandle handle = kelvo::RoutineScheduler::Start(NetWorkUtils::PingCheck("127.0.0.1", nullptr));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  // With no callback to observe, the handle is what shows that the routine came to its end.
  while (handle.running() && std::chrono::steady_clock::now() < deadline) {
    StepFrames(1, 0.02);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_FALSE(handle.running());
}

}  // namespace
