// The single-file download routine against a real HTTP server on loopback.

#include <httplib.h>
#include <openssl/evp.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/CoroutineManager.h"
#include "core/VarorAdiviz.h"
#include "core/core_world.h"
#include "engine/app/application.h"
#include "engine/fs/fs.h"
#include "engine/web/web_request.h"
#include "support/files.h"

namespace {

using testing_support::Md5Hex;

using core_test::CoreWorld;
using testing_support::LogCapture;

// 16 chunks of 16 KiB make a body of 262144 bytes. With a 5 ms pause before each chunk the
// transfer takes at least 80 ms.
constexpr std::size_t kChunk = 16 * 1024;
constexpr int kChunks = 16;

struct Report {
  float progress;
  std::string sizeStr;
  std::string speedStr;
};

// Runs a real HTTP server on its own thread beside the root object and collects the progress
// reports. Tests go through Run(), which leaves the outcome in finished, body and passedArg.
class ReLoadResTest : public CoreWorld {
 protected:
  void SetUp() override {
    CoreWorld::SetUp();
    // A body sent in paced chunks, so the download spans several frames.
    server.Get("/file", [](const httplib::Request&, httplib::Response& response) {
      response.set_content_provider(kChunk * kChunks, "application/octet-stream",
                                    [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                      std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                      // The offset picks the letter: 32768 / 16384 is 2, so the
                                      // third chunk is all 'c'. This relies on each call writing
                                      // one full chunk, which keeps offsets at multiples of
                                      // kChunk.
                                      const std::string part(kChunk, static_cast<char>('a' + offset / kChunk));
                                      return sink.write(part.data(), part.size());
                                    });
    });
    server.Get("/broken", [](const httplib::Request&, httplib::Response& response) {
      response.status = 500;
      response.set_content("down", "text/plain");
    });
    // One request per connection: no idle keep-alive holds up the server's stop.
    server.set_keep_alive_max_count(1);
    // The system picks a free port. Binding before the thread starts means the port is known here
    // and can be checked.
    port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    serverThread = std::thread([this] { server.listen_after_bind(); });
    // A stop before the accept loop runs would be lost; wait (bounded) for it.
    for (int i = 0; i < 5000 && !server.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(server.is_running());
    root = CreateRoot();
    token = VarorAdiviz::updateProgress.Add(
        [this](const std::string&, float progress, bool, const std::string& size, const std::string& speed) {
          reports.push_back({progress, size, speed});
        });
  }
  void TearDown() override {
    // Stopping makes listen_after_bind return so that the join can finish. The joinable check
    // covers a SetUp that gave up before starting the thread; destroying a thread that is still
    // joinable would terminate the process.
    server.stop();
    if (serverThread.joinable()) serverThread.join();
    CoreWorld::TearDown();
  }
  std::string Url(const char* path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

  // Starts the routine on the root object and steps frames until it ended.
  void Run(const std::string& url, float curSize, float totalSize, bool isRetry, VarorAdiviz::ErrorEvent onError = {},
           VarorAdiviz::ResTarget target = {}) {
    finished = false;
    ended = false;
    // Runs on success only, so finished stays false after an error. The any_cast throws unless
    // "id" arrives as the same int that was put in.
    auto finish = [this](kelvo::WebRequest& request, const VarorAdiviz::ResArgs& args) {
      finished = true;
      body = request.text();
      passedArg = std::any_cast<int>(args.at("id"));
    };
    VarorAdiviz::ResArgs args{{"id", 7}};
    handle = root->StartCoroutine(
        root->ReLoadRes(url, args, finish, std::move(onError), curSize, totalSize, isRetry, std::move(target)));
    // A failed ASSERT leaves only this helper, not the calling test, whose own checks still run
    // afterwards.
    ASSERT_TRUE(StepUntil([this] { return !handle.running(); })) << "the download did not end";
  }

  httplib::Server server;
  std::thread serverThread;
  int port = 0;
  VarorAdiviz* root = nullptr;
  std::vector<Report> reports;
  kelvo::Multicast<>::Token token = 0;
  kelvo::RoutineHandle handle;
  bool finished = false;
  bool ended = false;
  std::string body;
  int passedArg = 0;
  LogCapture log;
};

TEST_F(ReLoadResTest, DownloadReportsGrowingProgressAndFinishes) {
  // The sizes are what the caller declares in MB, not what is measured: the body is 256 KiB, yet
  // the last report reads 2.00MB.
  Run(Url("/file"), 2, 2, false);
  EXPECT_TRUE(finished);
  EXPECT_EQ(body.size(), kChunk * kChunks);
  EXPECT_EQ(passedArg, 7);
  EXPECT_TRUE(log.Contains("ReloadRes = " + Url("/file")));
  EXPECT_TRUE(log.Contains("Caching.ClearCache()"));
  ASSERT_GE(reports.size(), 3u) << "expected several progress reports";
  // Equal neighbours are allowed; progress may stand still between frames but must not fall back.
  for (std::size_t i = 1; i < reports.size(); ++i) EXPECT_GE(reports[i].progress, reports[i - 1].progress);
  // The whole file counted: a last report of 1 with the full size and no speed.
  EXPECT_EQ(reports.back().progress, 1);
  EXPECT_EQ(reports.back().sizeStr, "2.00MB/2.00MB");
  EXPECT_EQ(reports.back().speedStr, "");
  EXPECT_FLOAT_EQ(root->curTotalSize, 2);
}

// The body the server's "/file" sends.
std::string ServedFile() {
  // Has to follow the same letter rule as the "/file" handler, since the digest and the file
  // comparison are built from it.
  std::string bytes;
  for (int i = 0; i < kChunks; ++i) bytes += std::string(kChunk, static_cast<char>('a' + i));
  return bytes;
}

// An unreadable file becomes a visible marker, so a comparison fails with a clear text.
std::string FileText(const std::filesystem::path& file) { return kelvo::fs::ReadFile(file).value_or("<missing>"); }

TEST_F(ReLoadResTest, BundleStreamsToItsFileWithTheDigestChecked) {
  // The bundle folder does not exist yet: the download makes it.
  const auto target = temp / "data" / "luaframework" / "AssetBundle" / "ui.assetbundle";
  Run(Url("/file"), 2, 2, false, {}, {target, Md5Hex(ServedFile())});
  EXPECT_TRUE(finished) << log.Dump();
  EXPECT_TRUE(body.empty()) << "the bundle was also kept in memory";
  // Compared inside EXPECT_TRUE so that a mismatch does not print two 256 KiB strings.
  EXPECT_TRUE(FileText(target) == ServedFile());
  EXPECT_EQ(reports.back().progress, 1);
  EXPECT_FALSE(log.Contains("TipsManager.Push(loadError)"));
}

TEST_F(ReLoadResTest, WrongDigestIsATransferErrorAndKeepsTheOldFile) {
  const auto folder = temp / "data" / "bundles";
  std::filesystem::create_directories(folder);
  // An older file is put in place first, to show that a rejected download does not replace it.
  ASSERT_TRUE(kelvo::fs::AtomicReplace(folder / "ui.assetbundle", "old"));
  // The server answers normally here, so the digest is the one thing that can turn this transfer
  // into an error.
  Run(Url("/file"), 2, 2, false, {}, {folder / "ui.assetbundle", Md5Hex("something else")});
  EXPECT_FALSE(finished);
  EXPECT_EQ(FileText(folder / "ui.assetbundle"), "old");
  // Exactly one entry in the folder: the old file, with no partial download left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
  EXPECT_TRUE(log.Contains("ReLoadRes. Download Error. url = " + Url("/file") + " ,error = ")) << log.Dump();
  EXPECT_TRUE(log.Contains("expected " + Md5Hex("something else"))) << log.Dump();
  EXPECT_TRUE(log.Contains("TipsManager.Push(loadError)"));
  EXPECT_NE(CrashReports().find("\"name\":\"下载资源出错\""), std::string::npos);
}

TEST_F(ReLoadResTest, FileOfABatchCountsItsShareOnly) {
  // 1 MB is already counted and this file adds 2, so the batch stands at 3 of 8, a progress of
  // 0.375.
  root->curTotalSize = 1;
  Run(Url("/file"), 2, 8, false);
  EXPECT_TRUE(finished);
  EXPECT_FLOAT_EQ(root->curTotalSize, 3);
  EXPECT_FLOAT_EQ(reports.back().progress, 3.0f / 8.0f);
  EXPECT_EQ(reports.back().sizeStr, "3.00MB/8.00MB");
}

TEST_F(ReLoadResTest, NoProgressReportsWithoutABatchSize) {
  // A total of -1 turns off both the reports and the counting: curTotalSize stays 0 although the
  // file arrives.
  Run(Url("/file"), 2, -1, false);
  EXPECT_TRUE(finished);
  EXPECT_TRUE(reports.empty());
  EXPECT_FLOAT_EQ(root->curTotalSize, 0);
}

TEST_F(ReLoadResTest, ServerErrorAsksToRetryAndIsReported) {
  // The 500 answer arrives completely, body included, but still counts as a failure: the finish
  // callback is skipped and the status line becomes the error text.
  Run(Url("/broken"), 1, 10, false);
  EXPECT_FALSE(finished);
  const std::string failure = "ReLoadRes. Download Error. url = " + Url("/broken") + " ,error = HTTP/1.1 500";
  EXPECT_TRUE(log.Contains(failure)) << log.Dump();
  EXPECT_TRUE(log.Contains("TipsManager.Push(loadError)"));
  const std::string reportsText = CrashReports();
  EXPECT_NE(reportsText.find("\"name\":\"下载资源出错\""), std::string::npos) << reportsText;
  EXPECT_NE(reportsText.find("\"stack\":\"VarorAdiviz.ReLoadRes()\""), std::string::npos) << reportsText;
}

TEST_F(ReLoadResTest, CallersErrorEventReplacesTheDialog) {
  int errors = 0;
  // With an error callback given, the routine calls it once and leaves the retry dialog to the
  // caller.
  Run(Url("/broken"), 1, 10, false, [&errors] { ++errors; });
  EXPECT_EQ(errors, 1);
  EXPECT_FALSE(log.Contains("TipsManager.Push(loadError)"));
}

TEST_F(ReLoadResTest, RetryTakesBackTheFailedShare) {
  struct Case {
    float counted;
    float curSize;
    bool isRetry;
    float expected;
  };
  // A retry subtracts the file's size from the counter but stops at zero: 3 - 4 gives 0 and 3 - 1
  // gives 2. A first attempt leaves the 3 alone.
  for (const Case& c : {Case{3, 4, true, 0}, Case{3, 1, true, 2}, Case{3, 4, false, 3}}) {
    root->curTotalSize = c.counted;
    // Checked right after the start: the routine has run up to its first wait.
    const kelvo::RoutineHandle started = root->StartCoroutine(root->ReLoadRes(
        Url("/broken"), {}, {}, [] {}, c.curSize, 10, c.isRetry));
    EXPECT_FLOAT_EQ(root->curTotalSize, c.expected) << c.counted << " - " << c.curSize;
    // Each routine has to end before the next row sets curTotalSize, because they share the one
    // root object.
    ASSERT_TRUE(StepUntil([&] { return !started.running(); }));
  }
}

TEST_F(ReLoadResTest, OfflineDeviceAsksToRetryWithoutARequest) {
  kelvo::Application::SetReachabilityOverride(kelvo::NetworkReachability::NotReachable);
  root->curTotalSize = 3;
  // This is a retry of 4 MB with 3 counted, which would bring the counter to 0. It stays 3, so the
  // offline check comes before the subtraction.
  Run(Url("/file"), 4, 10, true);
  EXPECT_TRUE(log.Contains("TipsManager.Push(DownLoadRes)"));
  EXPECT_FALSE(finished);
  EXPECT_FLOAT_EQ(root->curTotalSize, 3);
  EXPECT_TRUE(reports.empty());
}

TEST_F(ReLoadResTest, RootDestroyedMidDownloadEndsTheRoutineQuietly) {
  bool called = false;
  // CoroutineManager hosts this routine instead of the root, so it is still there once the root is
  // destroyed and must come to an end without calling finish.
  const kelvo::RoutineHandle started = Marlo::CoroutineManager::AddCoroutine(root->ReLoadRes(
      Url("/file"), {}, [&called](kelvo::WebRequest&, const VarorAdiviz::ResArgs&) { called = true; }, {}, 2, 2,
      false));
  ASSERT_TRUE(started.running());
  kelvo::Object::DestroyImmediate(root->gameObject());
  // The pointer dangles after DestroyImmediate.
  root = nullptr;
  ASSERT_TRUE(StepUntil([&] { return !started.running(); }));
  EXPECT_FALSE(called);
}

TEST_F(ReLoadResTest, DownloadProgressSizeTexts) {
  struct Case {
    float progress;
    float total;
    const char* size;
  };
  // Sizes are progress times total with two decimals: 0.333 * 3 is 0.999 and reads 1.00MB, while
  // 0.004 rounds down to 0.00MB. The progress value itself is passed on unrounded.
  for (const Case& c : {Case{0.5f, 10, "5.00MB/10.00MB"}, Case{1, 2.5f, "2.50MB/2.50MB"},
                        Case{0, 0.004f, "0.00MB/0.00MB"}, Case{0.333f, 3, "1.00MB/3.00MB"}}) {
    reports.clear();
    root->UpdateDownloadProgress(c.progress, c.total, "s");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].sizeStr, c.size);
    EXPECT_EQ(reports[0].speedStr, "s");
    EXPECT_EQ(reports[0].progress, c.progress);
  }
}

}  // namespace
