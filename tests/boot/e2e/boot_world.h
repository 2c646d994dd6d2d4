#pragma once
// One content server per test binary for the boot's end-to-end tests: a test
// CA, nginx with tools/pack's configuration on a content folder, and the
// fault-injecting proxy in front of it (every address the shell is given
// goes through the proxy). tools/pack writes from the demo game:
//   * the install package at revision 100 (package/),
//   * revision 100, 101 (game/revision-2/ plus a changed label file, so a
//     Lua archive, a bundle and the manifest bundle change) and 102 (101
//     plus 6 MB that do not compress) into the content folder, signed with
//     an Ed25519 key;
// the infos of each revision are kept, so a test can publish one
// (PublishInfo) or write its own.
//
// RunShell starts the real player on the package with a data folder, a
// release settings file naming the proxy, --ca-file and --log, and returns
// what it wrote. Consistency() checks a data folder after a run the way a
// user's next start depends on it.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/fault_proxy.h"
#include "support/nginx_server.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"

namespace boot_e2e {

struct ShellRun {
  testing_support::ProgramResult result;
  std::string log;  // standard output and standard error together
  bool reachedRun() const { return log.find("shell: the boot reached the run state") != std::string::npos; }
  bool has(const std::string& text) const { return log.find(text) != std::string::npos; }
  bool pushed(const std::string& dialogId) const { return has("TipsManager.Push(" + dialogId + ")"); }
  int count(const std::string& text) const;
};

struct RunOptions {
  std::vector<std::string> args;                       // more player options
  nlohmann::json settings = nlohmann::json::object();  // merged over the release settings
  std::vector<std::string> environment;                // "NAME=value"
  int frames = 150;                                    // real-time frames at 30 per second at most
  std::filesystem::path package;                       // empty: the revision-100 package
};

class BootWorld : public ::testing::Test {
 public:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;

  // The info of a revision as pack wrote it, published for every channel.
  static void PublishInfoFor(int revision);
  // An info of our own for the demo channel and the default one.
  static void PublishInfoJson(const nlohmann::json& info);
  static nlohmann::json InfoOf(int revision);
  // Signs the published infos with `keyFile` (an Ed25519 PEM private key),
  // as tools/pack --sign does.
  static void SignPublishedInfo(const std::filesystem::path& keyFile);

  ShellRun RunShell(const std::filesystem::path& data, const RunOptions& options = {}) const;
  // "" when the data folder is consistent; otherwise what is wrong.
  // Complete: the stored revision's files are all in force (after a start
  // that reached the run state). Partial (after a start cut off by a fault or
  // a kill): nothing wrong is in force or recorded — "Info_Local" is the
  // stored revision's list, every recorded digest is that of the file in
  // place, and the stored revision is not ahead of the files.
  std::string Consistency(const std::filesystem::path& data, bool complete = true) const;
  // The stored data revision of a data folder (0 when none).
  static int StoredRevision(const std::filesystem::path& data);

  static std::string ServerUrl();  // "https://127.0.0.1:<proxy port>/"
  static std::filesystem::path Folder(const std::string& name) { return folder_->path() / name; }

  static testing_support::TempDir* folder_;
  static testing_support::TestCertificates certs_;
  static testing_support::NginxServer* nginx_;
  static testing_support::FaultProxy* proxy_;
  static std::map<int, nlohmann::json> infos_;
  static std::string publicKey_;       // PEM of the signing key's public half
  static std::string otherPublicKey_;  // PEM of a key that signed nothing
};

// The folder of the content server's info files.
inline constexpr const char* kInfoPath = "version/upgrade/client_update_config";

}  // namespace boot_e2e
