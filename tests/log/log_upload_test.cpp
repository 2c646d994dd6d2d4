/*
 * Checks log uploads end to end: a loopback HTTP server records the POSTs it gets, and the tests
 * compare them with the bytes on disk. The fixture points the engine's data and cache folders into
 * a temp folder and subscribes to the shared HTTP client. A test starts an upload, steps frames
 * until the expected number of answers has come back, then reads the recorded requests. Bad
 * ranges, missing files and refused paths must fail before a request leaves.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/application.h"
#include "engine/core/game_object.h"
#include "engine/web/loopback_server.h"
#include "log/ADLocalLog.h"
#include "log/GameLogUtil.h"
#include "net/http/VantorHttpClient.h"
#include "support/engine_world.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

namespace stdfs = std::filesystem;
using Marlo::Net::VantorHttpClient;
using testing_support::LogCapture;
using testing_support::TempDir;
using testing_support::WriteText;

// What the receiver saw of one request, parsed by cpp-httplib (not by us).
struct Received {
  std::string target;
  std::string contentType;
  std::string body;
  bool hasFile = false;
  httplib::MultipartFormData file;
  std::string fileField;
};

// received_ is filled by the server's request handler and therefore guarded by mutex_. answers_
// has no lock, so it relies on the client calling its listeners from the test's own thread, inside
// StepUntilAnswered.
class LogUploadTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The folders are process-wide settings, so the old values are kept for TearDown to put back.
    savedData_ = kelvo::Application::persistentDataFolder();
    savedCache_ = kelvo::Application::temporaryCacheFolder();
    stdfs::create_directories(dir_ / "data");
    stdfs::create_directories(dir_ / "cache");
    kelvo::Application::SetPersistentDataFolder((dir_ / "data").string());
    kelvo::Application::SetTemporaryCacheFolder((dir_ / "cache").string());
    kelvo::Application::SetProductName("CardShell");
    auto& http = server_.http();
    const auto record = [this](const httplib::Request& request, httplib::Response& response) {
      Received seen;
      seen.target = request.target;
      seen.contentType = request.get_header_value("Content-Type");
      seen.body = request.body;
      // Each part overwrites the one before, so with several parts only the last would be kept.
      // The uploads tested here carry a single part.
      for (const auto& [field, part] : request.files) {
        seen.hasFile = true;
        seen.fileField = field;
        seen.file = part;
      }
      std::lock_guard lock(mutex_);
      received_.push_back(std::move(seen));
      response.set_content("stored", "text/plain");
    };
    // The pattern takes any path, so each test can pick its own URL and check the target it
    // produced.
    http.Post(R"(/.*)", record);
    server_.Start();
    client_ = VantorHttpClient::getInstance();
    client_->ReceiveHttpHandler.Add(
        [this](const std::string& id, const std::string& text) { answers_.push_back(id + "=" + text); });
  }
  void TearDown() override {
    // The client is a shared instance and the listener captures this fixture, so it has to be
    // removed before the fixture dies. Clearing both message lists keeps leftover messages from
    // reaching the next test.
    client_->ReceiveHttpHandler.Clear();
    client_->m_pMessageList1.clear();
    client_->m_pMessageList2.clear();
    GameLogUtil::CloseLogFile();
    EngineTest::TearDown();
    server_.Stop();
    ADLocalLog::caches.clear();
    ADLocalLog::cacheFolder.clear();
    ADLocalLog::logUrl.clear();
    kelvo::Application::SetPersistentDataFolder(savedData_);
    kelvo::Application::SetTemporaryCacheFolder(savedCache_);
  }

  // Steps frames until the answer under `id` reached the listeners.
  bool StepUntilAnswered(std::size_t count) {
    // Waits for a total number of answers since SetUp, not for a certain id. The 10 second limit
    // turns a lost answer into a failed assertion instead of a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (answers_.size() < count) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      StepFrames(1);
      client_->releaseMessage();
      // Gives the server and the transfer time to progress between frames, rather than spinning
      // through frames at full speed.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  std::vector<Received> received() {
    std::lock_guard lock(mutex_);
    return received_;
  }

  TempDir dir_;
  std::string savedData_, savedCache_;
  web_test::LoopbackServer server_;
  VantorHttpClient* client_ = nullptr;
  std::mutex mutex_;
  std::vector<Received> received_;
  std::vector<std::string> answers_;
};

// The explicit length is needed because the text holds a NUL after "zero", where a plain C string
// would end. 27 is the 26 bytes written out plus the literal's own closing NUL. The NUL and the
// non-ASCII bytes show up any text conversion on the way.
const std::string kContent = std::string("line one\nzero\0byte\n\xe4\xb8\xad\xe6\x96\x87\n", 27);

TEST_F(LogUploadTest, SegmentUploadSendsTheExactBytesAsOneFilePart) {
  const stdfs::path file = dir_ / "data" / "logs" / " game.log ";
  WriteText(file, kContent);
  ASSERT_TRUE(GameLogUtil::SendFileSegmentToServer("up", server_.url("/upload"), file.string(), 0,
                                                   static_cast<std::int64_t>(kContent.size()), "logfile"));
  // The end is exclusive: 5 to 13 means the 8 bytes "one\nzero", which is why the check below uses
  // substr(5, 8).
  ASSERT_TRUE(GameLogUtil::SendFileSegmentToServer("part", server_.url("/upload"), file.string(), 5, 13, "logfile"));
  ASSERT_TRUE(StepUntilAnswered(2));
  const auto seen = received();
  ASSERT_EQ(seen.size(), 2u);
  for (const Received& request : seen) {
    EXPECT_EQ(request.contentType.rfind("multipart/form-data; boundary=", 0), 0u) << request.contentType;
    ASSERT_TRUE(request.hasFile);
    EXPECT_EQ(request.fileField, "logfile");
    EXPECT_EQ(request.file.filename, "game.log") << "without folder, blanks trimmed";
    EXPECT_EQ(request.file.content_type, "multipart/form-data");
  }
  // The two uploads may arrive in either order, so the whole file is recognised by its size and
  // the other request is taken as the part.
  const bool firstIsWhole = seen[0].file.content.size() == kContent.size();
  EXPECT_EQ(seen[firstIsWhole ? 0 : 1].file.content, kContent);
  EXPECT_EQ(seen[firstIsWhole ? 1 : 0].file.content, kContent.substr(5, 8));
  EXPECT_EQ(answers_.size(), 2u);
}

TEST_F(LogUploadTest, JsonUploadCarriesProjectAccountAndContent) {
  const stdfs::path file = dir_ / "data" / "logs" / "game.log";
  GameLogUtil::SetRootPath((dir_ / "data" / "logs").string() + "/");
  GameLogUtil::Write("game.log", "from the writer");
  // The range 0 to 16 covers the whole file: "from the writer" is 15 bytes and the writer adds a
  // newline.
  ASSERT_TRUE(GameLogUtil::SendFileToServer("json", server_.url("/json"), "alice", file.string(), "unused", 0, 16));
  EXPECT_EQ(GameLogUtil::LastFileName(), "") << "the open log file is closed before it is read";
  ASSERT_TRUE(StepUntilAnswered(1));
  const auto seen = received();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].contentType, "application/json");
  const auto body = nlohmann::json::parse(seen[0].body);
  EXPECT_EQ(body, nlohmann::json({{"project", "CardShell"}, {"account", "alice"}, {"content", "from the writer\n"}}));
  EXPECT_EQ(answers_, std::vector<std::string>{"json=stored"});
}

TEST_F(LogUploadTest, BadRangesAndFilesAreRefusedBeforeAnyRequest) {
  const stdfs::path file = dir_ / "data" / "logs" / "game.log";
  WriteText(file, kContent);
  const auto length = static_cast<std::int64_t>(kContent.size());
  struct Case {
    std::string path;
    std::int64_t start, end;
    const char* logLine;
  };
  // An empty range (4 to 4) gets the same message as a negative start. The end may equal the file
  // length but not pass it, hence length + 1. elsewhere.log is never created, yet "refused path"
  // is expected, so the folder check has to come before the lookup of the file.
  const Case cases[] = {
      {file.string(), -1, 4, "start is less then 0"},
      {file.string(), 4, 4, "start is less then 0"},
      {file.string(), 0, length + 1, "endindex more than file length."},
      {file.string() + ".missing", 0, 4, "File not found."},
      {(dir_ / "elsewhere.log").string(), 0, 4, "refused path"},
  };
  for (const Case& c : cases) {
    LogCapture log;
    EXPECT_FALSE(GameLogUtil::SendFileSegmentToServer("x", server_.url("/x"), c.path, c.start, c.end, "f"))
        << c.logLine;
    EXPECT_FALSE(ADLocalLog::SendFileSegmentToServer("x", server_.url("/x"), c.path, c.start, c.end, "f"));
    // Both entry points were called once under this capture, so each must have logged the same
    // error.
    EXPECT_EQ(log.Count(kelvo::LogType::Error, c.logLine), 2) << log.Dump();
  }
  // A request sent by mistake would need some frames to show up, so a few pass before the list is
  // checked.
  StepFrames(5);
  EXPECT_TRUE(received().empty());
}

TEST_F(LogUploadTest, SegmentLogFileUploadsTheHourAroundAMoment) {
  ADLocalLog::cacheFolder = (dir_ / "cache").string() + "/";
  kelvo::GameObject* root = kelvo::GameObject::Create("root");
  ADLocalLog* recorder = root->AddComponent<ADLocalLog>();
  ASSERT_TRUE(ADLocalLog::IsCanLog());
  ADLocalLog::AddLog("first line");
  ADLocalLog::AddLog("第二行");
  StepFrames(3);
  EXPECT_EQ(ADLocalLog::caches.size(), 2u) << "nothing is written before 2 seconds";
  // 110 frames of 0.02 s make 2.2 s, just past the 2 second mark at which the queued lines are
  // written out.
  StepFrames(110, 0.02);
  EXPECT_TRUE(ADLocalLog::caches.empty());

  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::string day = LocalLogStore::DayName(local);
  const std::string written = testing_support::ReadText(dir_ / "cache" / "LogicLog" / day);
  ASSERT_NE(written.find("first line\n第二行\n"), std::string::npos) << written;
  ASSERT_NE(recorder->store(), nullptr);

  ADLocalLog::logUrl = server_.url("/log/{0}/{1}");
  // The user id holds a blank, a slash and a placeholder on purpose. It must arrive escaped as
  // user%207%2F%7B1%7D, so the slash adds no path level and the {1} inside it is not replaced by
  // the day.
  ADLocalLog::SendSegmentLogFile("user 7/{1}", static_cast<std::int64_t>(now));
  ASSERT_TRUE(StepUntilAnswered(1));
  const auto seen = received();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].target, "/log/user%207%2F%7B1%7D/" + day);
  ASSERT_TRUE(seen[0].hasFile);
  EXPECT_EQ(seen[0].fileField, "txt");
  EXPECT_EQ(seen[0].file.filename, day);
  EXPECT_EQ(seen[0].file.content, written) << "one hour written: the whole day file so far";
  EXPECT_EQ(answers_, std::vector<std::string>{"SendLog=stored"});

  LogCapture log;
  // Three days back there is no record in the fresh index, so the call logs an error instead of
  // sending.
  ADLocalLog::SendSegmentLogFile("u", static_cast<std::int64_t>(now) - 3 * 24 * 3600);
  EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "SendSegmentLog Error, not found time=")) << log.Dump();
}

TEST_F(LogUploadTest, LinesAddedWhileDisabledAreDropped) {
  ADLocalLog::isEnable = false;
  ADLocalLog::AddLog("dropped");
  EXPECT_TRUE(ADLocalLog::caches.empty());
  EXPECT_FALSE(ADLocalLog::IsCanLog());
}

}  // namespace
