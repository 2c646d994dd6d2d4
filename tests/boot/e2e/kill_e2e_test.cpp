// Kill trials: the player is stopped with SIGKILL at its Nth durable write
// (a file write, a rename, a preference write or a removal) of a first start
// that extracts the package and applies revision 101, for every such point;
// the next start must reach the run state with every file of revision 101 in
// force, every Lua tree equal to its archive, "Info_Local" the promoted list
// and the stored revision not ahead of the files.

#include <csignal>
#include <filesystem>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "boot_world.h"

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
