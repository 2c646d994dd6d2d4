// Kill trials: the player is stopped with SIGKILL at its Nth durable write
// (a file write, a rename, a preference write or a removal) of a first start
// that extracts the package and applies revision 101, for every such point;
// the next start must reach the run state with every file of revision 101 in
// force, every Lua tree equal to its archive, "Info_Local" the promoted list
// and the stored revision not ahead of the files.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "boot_world.h"
#include "support/files.h"

namespace boot_e2e {
namespace {

namespace stdfs = std::filesystem;

constexpr int kPointsPerEntry = 10;
constexpr int kEntries = 10;  // room for 100 points; the content has fewer

class KillE2E : public BootWorld, public ::testing::WithParamInterface<int> {
 public:
  // The durable writes of a whole first start, counted once per binary run.
  int CountPoints() {
    static int points = -1;
    if (points >= 0) return points;
    RunOptions traced;
    traced.environment = {"KELVO_TRACE_DURABLE_WRITES=1"};
    const ShellRun run = RunShell(Folder("data-count"), traced);
    EXPECT_TRUE(run.reachedRun()) << run.log;
    points = run.count("durable write ");
    return points;
  }
};

TEST_P(KillE2E, EveryRestartFinishesTheBootWithConsistentFiles) {
  const int points = CountPoints();
  ASSERT_GT(points, 40) << "the first start makes fewer durable writes than an extraction and an apply need";
  const int first = GetParam() * kPointsPerEntry + 1;
  if (first > points) GTEST_SKIP() << "the first start has " << points << " durable writes";
  for (int point = first; point < first + kPointsPerEntry && point <= points; ++point) {
    SCOPED_TRACE("killed at durable write " + std::to_string(point) + " of " + std::to_string(points));
    const stdfs::path data = Folder("data-kill-" + std::to_string(point));
    RunOptions killed;
    killed.environment = {"KELVO_KILL_AT_DURABLE_WRITE=" + std::to_string(point), "KELVO_TRACE_DURABLE_WRITES=1"};
    const ShellRun cut = RunShell(data, killed);
    ASSERT_EQ(cut.result.signal, SIGKILL) << cut.log;
    EXPECT_FALSE(cut.reachedRun());
    const ShellRun restart = RunShell(data);
    EXPECT_TRUE(restart.reachedRun()) << restart.log;
    EXPECT_EQ(StoredRevision(data), 101) << restart.log;
    EXPECT_EQ(Consistency(data), "") << "cut at: " << cut.log.substr(cut.log.rfind("durable write")) << "\n"
                                     << restart.log;
    stdfs::remove_all(data);
  }
}

INSTANTIATE_TEST_SUITE_P(Points, KillE2E, ::testing::Range(0, kEntries), [](const ::testing::TestParamInfo<int>& info) {
  return "From" + std::to_string(info.param * kPointsPerEntry + 1);
});

}  // namespace
}  // namespace boot_e2e

namespace boot_e2e {
namespace {

// The durable write number of a trace line ("durable write N: kind detail").
int PointOf(const std::string& line) {
  const std::string mark = "durable write ";
  return std::atoi(line.c_str() + line.find(mark) + mark.size());
}

// A kill after a bundle is in place and before its manifest is: the bundle
// is not recorded without its manifest, so the next start plans both
// again, finds the bundle whole on disk by its digest and fetches only the
// manifest.
TEST_F(KillE2E, AKillBeforeABundlesManifestFetchesOnlyTheManifestAgain) {
  RunOptions traced;
  traced.environment = {"KELVO_TRACE_DURABLE_WRITES=1"};
  const ShellRun counted = RunShell(Folder("data-manifest-count"), traced);
  ASSERT_TRUE(counted.reachedRun()) << counted.log;
  // The manifest's own flush is the apply's last file write of a manifest
  // (the extraction's come before it).
  std::string manifestLine;
  std::istringstream lines(counted.log);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("durable write ") != std::string::npos && line.find(": file write ") != std::string::npos &&
        line.ends_with(".manifest")) {
      manifestLine = line;
    }
  }
  ASSERT_FALSE(manifestLine.empty()) << counted.log;
  const std::string manifest = stdfs::path(manifestLine.substr(manifestLine.rfind(' ') + 1)).filename().string();
  const std::string bundle = manifest.substr(0, manifest.size() - std::string(".manifest").size());

  const stdfs::path data = Folder("data-manifest-kill");
  RunOptions killed;
  killed.environment = {"KELVO_KILL_AT_DURABLE_WRITE=" + std::to_string(PointOf(manifestLine))};
  const ShellRun cut = RunShell(data, killed);
  ASSERT_EQ(cut.result.signal, SIGKILL) << cut.log;
  // The new bundle is in place, its digest not on record.
  const stdfs::path bundles = data / "luaframework/AssetBundle";
  const std::string newDigest =
      testing_support::Md5Hex(testing_support::ReadText(Folder("content") / "rev/101/ab/android" / bundle));
  EXPECT_EQ(testing_support::Md5Hex(testing_support::ReadText(bundles / bundle)), newDigest);
  const nlohmann::json record =
      nlohmann::json::parse(testing_support::ReadText(bundles / "Info_Version"), nullptr, false);
  ASSERT_TRUE(record.is_object());
  EXPECT_NE(record.value(bundle, ""), newDigest);

  proxy_->ClearRequests();
  const ShellRun restart = RunShell(data);
  ASSERT_TRUE(restart.reachedRun()) << restart.log;
  EXPECT_TRUE(restart.has(" " + bundle + " is in place whole already; not fetched")) << restart.log;
  // The manifest's kept whole partial file is asked for past its end first
  // (refused: 416), then whole.
  int bundleFetches = 0;
  bool manifestFetched = false;
  for (const auto& request : proxy_->Requests()) {
    bundleFetches += request.target.ends_with("/" + bundle);
    manifestFetched = manifestFetched || (request.target.ends_with("/" + manifest) && request.upstreamStatus == 200);
  }
  EXPECT_EQ(bundleFetches, 0);
  EXPECT_TRUE(manifestFetched);
  EXPECT_EQ(StoredRevision(data), 101);
  EXPECT_EQ(Consistency(data), "") << restart.log;
}

// The long trial behind tools/kill-trial: BOOT_KILL_TRIALS=N runs N first
// starts towards revision 102 (the 6 MB update), each cut by up to three
// kills at random durable writes (seed BOOT_KILL_SEED), then started once
// more without one; every trial must end in the run state with consistent
// files. Skipped when the variable is not set (it takes minutes).
TEST_F(KillE2E, RandomKillsOverManyStarts) {
  const char* trials = std::getenv("BOOT_KILL_TRIALS");
  if (trials == nullptr) GTEST_SKIP() << "set BOOT_KILL_TRIALS=N (tools/kill-trial/run)";
  const char* seedText = std::getenv("BOOT_KILL_SEED");
  std::mt19937 random(seedText ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10)) : 1u);
  PublishInfoFor(102);
  RunOptions traced;
  traced.environment = {"KELVO_TRACE_DURABLE_WRITES=1"};
  const ShellRun counted = RunShell(Folder("data-random-count"), traced);
  ASSERT_TRUE(counted.reachedRun()) << counted.log;
  const int points = counted.count("durable write ");
  int kills = 0;
  const int total = std::atoi(trials);
  for (int trial = 1; trial <= total; ++trial) {
    const stdfs::path data = Folder("data-random-" + std::to_string(trial));
    std::string history;
    const int cuts = 1 + static_cast<int>(random() % 3);
    for (int cut = 0; cut < cuts; ++cut) {
      const int point = 1 + static_cast<int>(random() % static_cast<unsigned>(points));
      RunOptions killed;
      killed.environment = {"KELVO_KILL_AT_DURABLE_WRITE=" + std::to_string(point)};
      const ShellRun run = RunShell(data, killed);
      history += " " + std::to_string(point) + (run.result.signal == SIGKILL ? "(killed)" : "(finished)");
      kills += run.result.signal == SIGKILL;
    }
    const ShellRun last = RunShell(data);
    ASSERT_TRUE(last.reachedRun()) << "trial " << trial << ", cut at" << history << "\n" << last.log;
    ASSERT_EQ(StoredRevision(data), 102) << "trial " << trial << ", cut at" << history;
    ASSERT_EQ(Consistency(data), "") << "trial " << trial << ", cut at" << history;
    stdfs::remove_all(data);
    std::printf("kill trial %d/%d: cut at%s; consistent\n", trial, total, history.c_str());
    std::fflush(stdout);
  }
  std::printf("kill trials: %d starts, %d kills over %d durable writes per start, every restart consistent\n", total,
              kills, points);
}

}  // namespace
}  // namespace boot_e2e
