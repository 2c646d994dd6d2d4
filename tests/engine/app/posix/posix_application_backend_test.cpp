// The desktop backend with the real environment, interfaces and processes.

#include "engine/app/posix/posix_application_backend.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "engine/app/application.h"
#include "engine/fs/fs.h"
#include "support/log_capture.h"
#include "support/process_state.h"
#include "support/temp_dir.h"

using kelvo::Application;
using kelvo::NetworkInterfaceInfo;
using kelvo::NetworkReachability;
using kelvo::PosixApplicationBackend;
using testing_support::TempDir;

namespace {

// Sets an environment variable for one scope and restores it afterwards.
class ScopedEnv {
 public:
  // Only the pointer to the name is kept, so the name must outlive this object, as a string
  // literal does. A null value unsets the variable, which is not the same as setting it to empty
  // text.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copied at once, since a later setenv may invalidate what getenv returned. An unset variable
    // leaves old_ without a value, which tells the destructor to unset it again.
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
  // 1000 rounds with a pause of 10 ms add up to the ten seconds.
  for (int i = 0; i < 1000; ++i) {
    if (std::filesystem::exists(path)) {
      auto content = kelvo::fs::ReadFile(path);
      // END is the last line of the record, so content without it counts as unfinished and is read
      // again in the next round.
      if (content && content->find("END") != std::string::npos) return content;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::nullopt;
}

// An opener script that records its arguments in `record`.
std::filesystem::path RecordingOpener(const TempDir& dir, const std::filesystem::path& record) {
  const auto script = dir / "opener.sh";
  {
    // The inner scope closes the stream, so the script is complete on disk before it is made
    // executable.
    std::ofstream out(script);
    // The script writes its argument count and first argument to a .tmp file and then renames it,
    // so the record appears under its final name only when complete. The path stands between
    // single quotes in the script and must not contain one itself.
    out << "#!/bin/sh\n"
        << "printf 'count=%s\\narg=%s\\nEND\\n' \"$#\" \"$1\" > '" << record.string() << ".tmp'\n"
        << "mv '" << record.string() << ".tmp' '" << record.string() << "'\n";
  }
  ::chmod(script.c_str(), 0755);
  return script;
}

class PosixBackendTest : public ::testing::Test {
 protected:
  void SetUp() override { Application::SetBackend(backend_); }
  void TearDown() override {
    Application::SetBackend(nullptr);
    Application::SetUrlOpener("");
    testing_support::ResetProcessState();
  }
  // Held by the test as well as by Application, so a test can call ReapFinished on the same object
  // that started the opener.
  std::shared_ptr<PosixApplicationBackend> backend_ = std::make_shared<PosixApplicationBackend>();
};

TEST_F(PosixBackendTest, XdgFoldersAndTheExecutablesFolder) {
  struct Case {
    const char* dataHome;
    const char* cacheHome;
    const char* home;
    const char* data;
    const char* cache;
  };
  // Absolute XDG folders are used as given, less a trailing slash. A relative or unset one falls
  // back to a folder under HOME, so "relative/ignored" gives /home/tester/.local/share. Without a
  // usable HOME, /tmp takes its place.
  for (const Case& c : {Case{"/xdg/data", "/xdg/cache/", "/home/tester", "/xdg/data/cardgame", "/xdg/cache/cardgame"},
                        Case{"relative/ignored", nullptr, "/home/tester/", "/home/tester/.local/share/cardgame",
                             "/home/tester/.cache/cardgame"},
                        Case{nullptr, "", "", "/tmp/.local/share/cardgame", "/tmp/.cache/cardgame"}}) {
    // The same backend serves all three cases, so it has to read the environment anew for each
    // lookup; a folder remembered from the first case would fail the second.
    ScopedEnv data("XDG_DATA_HOME", c.dataHome);
    ScopedEnv cache("XDG_CACHE_HOME", c.cacheHome);
    ScopedEnv home("HOME", c.home);
    Application::SetProductName("cardgame");
    EXPECT_EQ(Application::persistentDataFolder(), c.data);
    EXPECT_EQ(Application::temporaryCacheFolder(), c.cache);
  }
  // The expected folder is taken from the kernel's link to the running binary, so the test holds
  // wherever the build puts it, but needs /proc.
  const auto exeFolder = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
  EXPECT_EQ(Application::builtinResourcesPath(), exeFolder + "/Resources");
  EXPECT_EQ(Application::packagedAssetsFolder(), exeFolder + "/PackagedAssets");
  EXPECT_EQ(Application::dataPath(), exeFolder);
}

TEST_F(PosixBackendTest, SystemInterfacesIncludeLoopbackAndOverrideWins) {
  const auto interfaces = Application::SystemInterfaces();
  const bool hasLoopback =
      std::any_of(interfaces.begin(), interfaces.end(), [](const NetworkInterfaceInfo& i) { return i.loopback; });
  EXPECT_TRUE(hasLoopback);
  // The machine's real interfaces are not known beforehand, so the expected value is classified
  // from the list just read.
  EXPECT_EQ(Application::internetReachability(), Application::ClassifyInterfaces(interfaces));
  Application::SetReachabilityOverride(NetworkReachability::ReachableViaCarrierDataNetwork);
  EXPECT_EQ(Application::internetReachability(), NetworkReachability::ReachableViaCarrierDataNetwork);
}

TEST_F(PosixBackendTest, MissingOpenerFailsWithTheReason) {
  // One opener is given as a path and the other as a bare name, so a failed start is checked with
  // and without a lookup on PATH.
  for (const char* program : {"/nonexistent/opener-program", "no-such-opener-program-on-path"}) {
    testing_support::LogCapture log;
    Application::SetUrlOpener(program);
    EXPECT_FALSE(Application::OpenURL("https://example.invalid/")) << program;
    EXPECT_TRUE(log.Contains(kelvo::LogType::Error, std::string("cannot start \"") + program + "\"")) << log.Dump();
  }
}

TEST_F(PosixBackendTest, UrlArrivesAsOneArgumentWithoutAShellAndTheOpenerIsReaped) {
  TempDir dir;
  const auto record = dir / "record.txt";
  const auto marker = dir / "injected";
  Application::SetUrlOpener(RecordingOpener(dir, record).string());
  // A shell would split this text at the space, end commands at the semicolons, run touch and
  // expand $(id). Passed directly as an argument it stays a single string, and the marker file is
  // never created.
  const std::string url = "https://example.invalid/a b;touch " + marker.string() + ";$(id)&x='1'";
  ASSERT_TRUE(Application::OpenURL(url));
  const auto content = WaitForFile(record);
  ASSERT_TRUE(content) << "the opener script did not run";
  // count=1 shows that the space did not split the URL, and the arg line that the quotes and
  // dollar sign arrived unchanged.
  EXPECT_EQ(*content, "count=1\narg=" + url + "\nEND\n");
  EXPECT_FALSE(std::filesystem::exists(marker));
  // The script has written its record and ends: no zombie stays behind.
  std::size_t running = 1;
  // The record appears shortly before the script exits, so the first call may still count one
  // running process; hence the polling until the count is 0.
  for (int i = 0; i < 1000 && running > 0; ++i) {
    running = backend_->ReapFinished();
    if (running > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(running, 0u);
}

}  // namespace
