/*
 * Checks the static Application interface against a null backend rooted in a temporary folder, so
 * paths, reachability and URL opening have known answers. The fixture installs the backend before
 * a test and removes it afterwards, because the backend and the values set through Application are
 * shared by the whole process. Tests then read results through Application and capture the log
 * where a failure must also be reported. The classification table and the event test do without
 * the fixture: one passes its input directly, the other puts back the state it changes.
 */
#include "engine/app/application.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/null/null_application_backend.h"
#include "support/log_capture.h"
#include "support/process_state.h"
#include "support/temp_dir.h"

using kelvo::Application;
using kelvo::NetworkInterfaceInfo;
using kelvo::NetworkReachability;
using testing_support::TempDir;

namespace {

// The null backend's root, chosen for one test and put back afterwards.
class ApplicationTest : public ::testing::Test {
 protected:
  // The backend gets this test's own directory, so the expected paths can be built from root_.
  void SetUp() override { Application::SetBackend(std::make_shared<kelvo::NullApplicationBackend>(root_.path())); }
  void TearDown() override {
    // The backend is removed while root_ still exists, since members are destroyed only after
    // TearDown has returned.
    Application::SetBackend(nullptr);
    testing_support::ResetProcessState();
  }
  TempDir root_;
};

TEST_F(ApplicationTest, DefaultsComeFromTheBackendUntilThePlayerSetsThem) {
  const std::string root = root_.path().string();
  // The product name becomes the last part of the data and cache folders; the other three paths
  // depend on the root alone.
  Application::SetProductName("cardgame");
  EXPECT_EQ(Application::persistentDataFolder(), root + "/data/cardgame");
  EXPECT_EQ(Application::temporaryCacheFolder(), root + "/cache/cardgame");
  EXPECT_EQ(Application::packagedAssetsFolder(), root + "/PackagedAssets");
  EXPECT_EQ(Application::builtinResourcesPath(), root + "/Resources");
  EXPECT_EQ(Application::dataPath(), root);

  // The trailing slash is dropped: "/run/data/" reads back as "/run/data".
  Application::SetPersistentDataFolder("/run/data/");
  Application::SetTemporaryCacheFolder("/run/cache");
  Application::SetPackagedAssetsFolder("/pkg");
  EXPECT_EQ(Application::persistentDataFolder(), "/run/data");
  EXPECT_EQ(Application::temporaryCacheFolder(), "/run/cache");
  EXPECT_EQ(Application::packagedAssetsFolder(), "/pkg");

  // After this call the folder is derived from the root and the product name again.
  Application::SetPersistentDataFolder("");
  EXPECT_EQ(Application::persistentDataFolder(), root + "/data/cardgame");
  Application::SetProductName("");
  EXPECT_EQ(Application::productName(), "shell");
  EXPECT_FALSE(Application::isEditor());
  EXPECT_EQ(Application::platform(), kelvo::Platform::LinuxPlayer);
  EXPECT_STREQ(kelvo::kPlatformNames.NameOf(Application::platform()), "LinuxPlayer");
}

TEST_F(ApplicationTest, NullPlatformReachesNothingAndOpensNoUrl) {
  testing_support::LogCapture log;
  EXPECT_TRUE(Application::SystemInterfaces().empty());
  EXPECT_EQ(Application::internetReachability(), NetworkReachability::NotReachable);
  // The override wins over the computed answer, although the interface list is still empty.
  Application::SetReachabilityOverride(NetworkReachability::ReachableViaLocalAreaNetwork);
  EXPECT_EQ(Application::internetReachability(), NetworkReachability::ReachableViaLocalAreaNetwork);
  // The failure shows twice: as false for the caller and as a logged error that names the program.
  EXPECT_FALSE(Application::OpenURL("https://example.invalid/"));
  EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "cannot start \"xdg-open\" to open a URL")) << log.Dump();
}

// A platform whose interface list fails, to see the failure reported.
class BrokenInterfacesBackend : public kelvo::NullApplicationBackend {
 public:
  using NullApplicationBackend::NullApplicationBackend;
  // The reason travels in error, because an empty list alone would look like a machine without
  // interfaces.
  std::vector<NetworkInterfaceInfo> NetworkInterfaces(std::string& error) override {
    error = "cannot list network interfaces: no such device";
    return {};
  }
};

TEST_F(ApplicationTest, InterfaceListFailureIsAWarningAndCountsAsUnreachable) {
  // Replaces the backend that SetUp installed; TearDown removes this one in the same way.
  Application::SetBackend(std::make_shared<BrokenInterfacesBackend>(root_.path()));
  testing_support::LogCapture log;
  EXPECT_EQ(Application::internetReachability(), NetworkReachability::NotReachable);
  EXPECT_TRUE(log.Contains(kelvo::LogType::Warning, "cannot list network interfaces")) << log.Dump();
}

TEST(ApplicationReachability, ClassifiesInterfaces) {
  struct Case {
    std::vector<NetworkInterfaceInfo> interfaces;
    NetworkReachability expected;
  };
  // The flags after the name mean up, loopback and has an address: ethDown clears the first,
  // ethNoAddress the last, and only lo sets the middle one.
  const NetworkInterfaceInfo lo{"lo", true, true, true};
  const NetworkInterfaceInfo eth{"eth0", true, false, true};
  const NetworkInterfaceInfo wifi{"wlp2s0", true, false, true};
  const NetworkInterfaceInfo wwan{"wwan0", true, false, true};
  const NetworkInterfaceInfo rmnet{"rmnet_data0", true, false, true};
  const NetworkInterfaceInfo ethDown{"eth1", false, false, true};
  const NetworkInterfaceInfo ethNoAddress{"eth2", true, false, false};
  // Interfaces that are loopback, down or without an address do not count. Of the rest, wwan0 and
  // rmnet_data0 are carrier data by their names, and a local network wins over a carrier even when
  // it is listed second.
  const Case cases[] = {
      {{}, NetworkReachability::NotReachable},
      {{lo}, NetworkReachability::NotReachable},
      {{lo, ethDown, ethNoAddress}, NetworkReachability::NotReachable},
      {{lo, eth}, NetworkReachability::ReachableViaLocalAreaNetwork},
      {{wifi}, NetworkReachability::ReachableViaLocalAreaNetwork},
      {{wwan}, NetworkReachability::ReachableViaCarrierDataNetwork},
      {{rmnet, lo}, NetworkReachability::ReachableViaCarrierDataNetwork},
      {{wwan, wifi}, NetworkReachability::ReachableViaLocalAreaNetwork},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(Application::ClassifyInterfaces(cases[i].interfaces), cases[i].expected) << "case " << i;
  }
}

TEST(ApplicationEvents, PauseFocusAndQuit) {
  std::vector<bool> pauses;
  std::vector<bool> focuses;
  // Both handlers refer to local vectors, so they must be removed before the test returns.
  const auto pauseToken = Application::pauseChanged().Add([&](bool p) { pauses.push_back(p); });
  const auto focusToken = Application::focusChanged().Add([&](bool f) { focuses.push_back(f); });
  Application::NotifyPause(true);
  EXPECT_TRUE(Application::isPaused());
  Application::NotifyPause(false);
  Application::NotifyFocus(false);
  EXPECT_FALSE(Application::isFocused());
  Application::pauseChanged().Remove(pauseToken);
  Application::focusChanged().Remove(focusToken);
  // With the handlers gone these calls must not reach the vectors. They also leave the process
  // unpaused and focused for later tests.
  Application::NotifyPause(true);
  Application::NotifyPause(false);
  Application::NotifyFocus(true);
  EXPECT_EQ(pauses, (std::vector<bool>{true, false}));
  EXPECT_EQ(focuses, (std::vector<bool>{false}));

  EXPECT_FALSE(Application::isQuitting());
  Application::Quit();
  EXPECT_TRUE(Application::isQuitting());
  // The quitting flag belongs to the process, so a test that sets it has to clear it.
  Application::ResetQuitting();
  EXPECT_FALSE(Application::isQuitting());
}

}  // namespace
