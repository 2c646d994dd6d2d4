#include "engine/app/application.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "engine/fs/fs.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

using kelvo::Application;
using kelvo::NetworkInterfaceInfo;
using kelvo::NetworkReachability;
using testing_support::TempDir;

namespace {

// Sets an environment variable for one scope and restores it afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = ::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Polls for a file the opener script writes; gives up after ten seconds.
std::optional<std::string> WaitForFile(const std::filesystem::path& path) {
  for (int i = 0; i < 1000; ++i) {
    if (std::filesystem::exists(path)) {
      auto content = kelvo::fs::ReadFile(path);
      if (content && content->find("END") != std::string::npos) return content;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::nullopt;
}

}  // namespace

TEST(ApplicationPaths, XdgDefaultsAndPlayerSettings) {
  ScopedEnv data("XDG_DATA_HOME", "/xdg/data");
  ScopedEnv cache("XDG_CACHE_HOME", "relative/ignored");
  ScopedEnv home("HOME", "/home/tester");
  Application::SetProductName("cardgame");
  Application::SetPersistentDataPath("");
  Application::SetTemporaryCachePath("");
  EXPECT_EQ(Application::persistentDataPath(), "/xdg/data/cardgame");
  EXPECT_EQ(Application::temporaryCachePath(), "/home/tester/.cache/cardgame");

  Application::SetPersistentDataPath("/run/data/");
  Application::SetTemporaryCachePath("/run/cache");
  Application::SetStreamingAssetsPath("/pkg");
  EXPECT_EQ(Application::persistentDataPath(), "/run/data");
  EXPECT_EQ(Application::temporaryCachePath(), "/run/cache");
  EXPECT_EQ(Application::streamingAssetsPath(), "/pkg");

  const auto exeFolder = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
  Application::SetBuiltinResourcesPath("");
  EXPECT_EQ(Application::builtinResourcesPath(), exeFolder + "/Resources");
  EXPECT_EQ(Application::dataPath(), exeFolder);

  Application::SetPersistentDataPath("");
  Application::SetTemporaryCachePath("");
  Application::SetStreamingAssetsPath("");
  Application::SetProductName("");
  EXPECT_EQ(Application::productName(), "shell");
  EXPECT_FALSE(Application::isEditor());
  EXPECT_EQ(Application::platform(), "LinuxPlayer");
}

TEST(ApplicationReachability, ClassifiesInterfaces) {
  struct Case {
    std::vector<NetworkInterfaceInfo> interfaces;
    NetworkReachability expected;
  };
  const NetworkInterfaceInfo lo{"lo", true, true, true};
  const NetworkInterfaceInfo eth{"eth0", true, false, true};
  const NetworkInterfaceInfo wifi{"wlp2s0", true, false, true};
  const NetworkInterfaceInfo wwan{"wwan0", true, false, true};
  const NetworkInterfaceInfo rmnet{"rmnet_data0", true, false, true};
  const NetworkInterfaceInfo ethDown{"eth1", false, false, true};
  const NetworkInterfaceInfo ethNoAddress{"eth2", true, false, false};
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

TEST(ApplicationReachability, SystemInterfacesIncludeLoopbackAndOverrideWins) {
  const auto interfaces = Application::SystemInterfaces();
  const bool hasLoopback = std::any_of(interfaces.begin(), interfaces.end(),
                                       [](const NetworkInterfaceInfo& i) { return i.loopback; });
  EXPECT_TRUE(hasLoopback);
  EXPECT_EQ(Application::internetReachability(), Application::ClassifyInterfaces(interfaces));

  Application::SetReachabilityOverride(NetworkReachability::ReachableViaCarrierDataNetwork);
  EXPECT_EQ(Application::internetReachability(), NetworkReachability::ReachableViaCarrierDataNetwork);
  Application::SetReachabilityOverride(NetworkReachability::NotReachable);
  EXPECT_EQ(Application::internetReachability(), NetworkReachability::NotReachable);
  Application::SetReachabilityOverride(std::nullopt);
}

TEST(ApplicationOpenURL, MissingProgramFails) {
  testing_support::LogCapture log;
  Application::SetUrlOpener("/nonexistent/opener-program");
  EXPECT_FALSE(Application::OpenURL("https://example.invalid/"));
  Application::SetUrlOpener("no-such-opener-program-on-path");
  EXPECT_FALSE(Application::OpenURL("https://example.invalid/"));
  EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "cannot start")) << log.Dump();
  Application::SetUrlOpener("");
}

TEST(ApplicationOpenURL, UrlArrivesAsOneArgumentWithoutAShell) {
  TempDir dir;
  const auto script = dir / "opener.sh";
  const auto record = dir / "record.txt";
  const auto marker = dir / "injected";
  {
    std::ofstream out(script);
    out << "#!/bin/sh\n"
        << "printf 'count=%s\\narg=%s\\nEND\\n' \"$#\" \"$1\" > '" << record.string() << ".tmp'\n"
        << "mv '" << record.string() << ".tmp' '" << record.string() << "'\n";
  }
  ::chmod(script.c_str(), 0755);
  Application::SetUrlOpener(script.string());
  const std::string url = "https://example.invalid/a b;touch " + marker.string() + ";$(id)&x='1'";
  ASSERT_TRUE(Application::OpenURL(url));
  const auto content = WaitForFile(record);
  ASSERT_TRUE(content) << "the opener script did not run";
  EXPECT_EQ(*content, "count=1\narg=" + url + "\nEND\n");
  EXPECT_FALSE(std::filesystem::exists(marker));
  Application::SetUrlOpener("");
}

TEST(ApplicationEvents, PauseFocusAndQuit) {
  std::vector<bool> pauses;
  std::vector<bool> focuses;
  const auto pauseToken = Application::pauseChanged().Add([&](bool p) { pauses.push_back(p); });
  const auto focusToken = Application::focusChanged().Add([&](bool f) { focuses.push_back(f); });
  Application::NotifyPause(true);
  EXPECT_TRUE(Application::isPaused());
  Application::NotifyPause(false);
  Application::NotifyFocus(false);
  EXPECT_FALSE(Application::isFocused());
  Application::pauseChanged().Remove(pauseToken);
  Application::focusChanged().Remove(focusToken);
  Application::NotifyPause(true);
  Application::NotifyPause(false);
  Application::NotifyFocus(true);
  EXPECT_EQ(pauses, (std::vector<bool>{true, false}));
  EXPECT_EQ(focuses, (std::vector<bool>{false}));

  EXPECT_FALSE(Application::isQuitting());
  Application::Quit();
  EXPECT_TRUE(Application::isQuitting());
  Application::ResetQuitting();
  EXPECT_FALSE(Application::isQuitting());
}
