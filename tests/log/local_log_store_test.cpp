#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "log/LocalLogStore.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

namespace stdfs = std::filesystem;
using testing_support::LogCapture;
using testing_support::TempDir;

std::tm At(int day, int hour, int minute, int second = 0) {
  std::tm time{};
  time.tm_year = 2027 - 1900;
  time.tm_mon = 0;
  time.tm_mday = day;
  time.tm_hour = hour;
  time.tm_min = minute;
  time.tm_sec = second;
  return time;
}

std::string Read(const stdfs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::int64_t Size(const stdfs::path& path) {
  std::error_code code;
  const auto size = stdfs::file_size(path, code);
  return code ? 0 : static_cast<std::int64_t>(size);
}

TEST(LocalLogStore, AppendsTimeLineAndLinesAndIndexesEachHourStart) {
  TempDir dir;
  LocalLogStore store(dir / "LogicLog");
  ASSERT_TRUE(store.Open(nullptr));
  ASSERT_TRUE(store.Append({"first", "second"}, At(3, 9, 15, 7)));
  const std::int64_t afterNine = Size(store.DayFile("20270103"));
  ASSERT_TRUE(store.Append({"third"}, At(3, 9, 40)));
  const std::int64_t beforeTen = Size(store.DayFile("20270103"));
  ASSERT_TRUE(store.Append({"fourth"}, At(3, 10, 1)));

  EXPECT_EQ(Read(store.DayFile("20270103")), "09:15:07\nfirst\nsecond\n09:40:00\nthird\n10:01:00\nfourth\n");
  EXPECT_EQ(afterNine, 22);
  const auto index = nlohmann::json::parse(Read(store.IndexFile()));
  EXPECT_EQ(index, nlohmann::json::parse(R"({"20270103": {"9": 0, "10": )" + std::to_string(beforeTen) + "}}"));

  // A fresh store (the next start) reads the same index.
  LocalLogStore again(dir / "LogicLog");
  ASSERT_TRUE(again.Open(nullptr));
  EXPECT_EQ(again.index(), store.index());
}

TEST(LocalLogStore, TheSameHourOfANewDayStartsANewRecord) {
  TempDir dir;
  LocalLogStore store(dir / "LogicLog");
  ASSERT_TRUE(store.Open(nullptr));
  ASSERT_TRUE(store.Append({"day one"}, At(3, 9, 0)));
  ASSERT_TRUE(store.Append({"day two"}, At(4, 9, 0)));
  ASSERT_TRUE(store.Append({"day one again"}, At(3, 9, 30)));
  ASSERT_EQ(store.index().count("20270104"), 1u);
  EXPECT_EQ(store.index().at("20270104").at(9), 0);
  EXPECT_EQ(store.index().at("20270103").at(9), 0) << "the day's first record of the hour stays";
}

TEST(LocalLogStore, CorruptIndexIsReplacedByAnEmptyOne) {
  const char* corrupt[] = {"{not json", "[1,2]", R"({"20270103": {"25": 0}})", R"({"20270103": {"9": -4}})",
                           R"({"20270103": 7})"};
  for (const char* text : corrupt) {
    TempDir dir;
    stdfs::create_directories(dir / "LogicLog");
    testing_support::WriteText(dir / "LogicLog" / LocalLogStore::kIndexFileName, text);
    LogCapture log;
    LocalLogStore store(dir / "LogicLog");
    ASSERT_TRUE(store.Open(nullptr)) << text;
    EXPECT_TRUE(store.index().empty()) << text;
    EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "is corrupt")) << text << "\n" << log.Dump();
    ASSERT_TRUE(store.Append({"line"}, At(3, 9, 0)));
    EXPECT_TRUE(nlohmann::json::accept(Read(store.IndexFile()))) << text;
  }
}

TEST(LocalLogStore, UnwritableFolderRefusesToOpen) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  TempDir dir;
  stdfs::create_directories(dir / "LogicLog");
  ::chmod((dir / "LogicLog").c_str(), 0500);
  LocalLogStore store(dir / "LogicLog");
  std::string error;
  EXPECT_FALSE(store.Open(&error));
  EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
  ::chmod((dir / "LogicLog").c_str(), 0700);
}

// Records 8 → 0, 9 → after the 8 o'clock batch, 11 → after the 9 o'clock
// batches; the file goes on after the 11 o'clock batch.
TEST(LocalLogStore, IntervalAroundAMoment) {
  TempDir dir;
  LocalLogStore store(dir / "LogicLog");
  ASSERT_TRUE(store.Open(nullptr));
  const auto file = store.DayFile("20270103");
  ASSERT_TRUE(store.Append({"eight"}, At(3, 8, 20)));
  const std::int64_t nine = Size(file);
  ASSERT_TRUE(store.Append({"nine"}, At(3, 9, 20)));
  const std::int64_t eleven = Size(file);
  ASSERT_TRUE(store.Append({"eleven"}, At(3, 11, 20)));
  const std::int64_t end = Size(file);

  struct Case {
    int hour, minute;
    std::int64_t start, end;
  };
  const Case cases[] = {
      {9, 5, 0, eleven},      // first ten minutes: from the hour before
      {9, 11, nine, eleven},  // from its own hour
      {9, 55, nine, eleven},  // last ten minutes: to the first record after 10
      {8, 55, 0, eleven},     // past 9 (recorded) to the next record
      {10, 5, nine, eleven},  // no record for 10, but one for 9 in the first ten minutes
      {11, 50, eleven, end},  // no record after 12: the file's end
      {8, 0, 0, nine},        // no record for 7: its own hour
  };
  for (const Case& c : cases) {
    const auto interval = store.Interval("20270103", c.hour, c.minute);
    ASSERT_TRUE(interval) << c.hour << ":" << c.minute;
    EXPECT_EQ(interval->first, c.start) << c.hour << ":" << c.minute;
    EXPECT_EQ(interval->second, c.end) << c.hour << ":" << c.minute;
  }
  LogCapture log;
  EXPECT_FALSE(store.Interval("20270103", 10, 30));
  EXPECT_TRUE(log.Contains(kelvo::LogType::Warning, "GetTimeInterval error. not found hour=10")) << log.Dump();
  EXPECT_FALSE(store.Interval("20270199", 9, 30));
}

TEST(LocalLogStore, MidnightMomentStartsAtHourZero) {
  TempDir dir;
  LocalLogStore store(dir / "LogicLog");
  ASSERT_TRUE(store.Open(nullptr));
  ASSERT_TRUE(store.Append({"midnight"}, At(3, 0, 1)));
  const auto interval = store.Interval("20270103", 0, 5);
  ASSERT_TRUE(interval);
  EXPECT_EQ(interval->first, 0);
}

// Kill trials: the writer is stopped with SIGKILL at each step of a write
// that opens a new hour. What is left must be the old state or the new one:
// the day file is the old text or the old text plus the whole batch, the
// index parses, and every record points at the start of a time line (or at
// the file's end, where the next batch will start). A later writer goes on.
const char* gKillStep = nullptr;
void KillAtStep(const char* step) {
  if (gKillStep && std::strcmp(step, gKillStep) == 0) ::raise(SIGKILL);
}

TEST(LocalLogStore, KilledWriterLeavesOldOrNewState) {
  const char* steps[] = {"index save", "index saved", "append", "appended"};
  for (const char* step : steps) {
    TempDir dir;
    const stdfs::path folder = dir / "LogicLog";
    std::string oldText;
    {
      LocalLogStore store(folder);
      ASSERT_TRUE(store.Open(nullptr));
      ASSERT_TRUE(store.Append({"before the kill"}, At(3, 9, 30)));
      oldText = Read(store.DayFile("20270103"));
    }
    const std::string batch = "10:05:00\n" + std::string(200000, 'x') + "\n";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      gKillStep = step;
      LocalLogStore::writePoint = &KillAtStep;
      LocalLogStore store(folder);
      if (store.Open(nullptr)) store.Append({std::string(200000, 'x')}, At(3, 10, 5));
      ::_exit(3);  // the step was never reached
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << step << ": the kill point was not reached";

    LocalLogStore after(folder);
    ASSERT_TRUE(after.Open(nullptr)) << step;
    const std::string day = Read(after.DayFile("20270103"));
    EXPECT_TRUE(day == oldText || day == oldText + batch) << step << ": day file of " << day.size() << " bytes";
    ASSERT_EQ(after.index().count("20270103"), 1u) << step;
    for (const auto& [hour, position] : after.index().at("20270103")) {
      ASSERT_LE(position, static_cast<std::int64_t>(day.size())) << step << " hour " << hour;
      if (position < static_cast<std::int64_t>(day.size())) {
        EXPECT_EQ(day.substr(static_cast<std::size_t>(position), 3),
                  (hour < 10 ? "0" : "") + std::to_string(hour) + ":")
            << step << " hour " << hour;
      }
    }
    // The next start writes on; the ten o'clock record points at a ten o'clock line.
    ASSERT_TRUE(after.Append({"after"}, At(3, 10, 20))) << step;
    const std::string final = Read(after.DayFile("20270103"));
    const std::int64_t ten = after.index().at("20270103").at(10);
    EXPECT_EQ(final.substr(static_cast<std::size_t>(ten), 3), "10:") << step;
    int leftovers = 0;
    for (const auto& entry : stdfs::directory_iterator(folder)) {
      if (entry.path().filename().string().find("_t") != std::string::npos) ++leftovers;
    }
    EXPECT_EQ(leftovers, 0) << step << ": the probe file is removed";
  }
}

}  // namespace
