// The URL download cache against a real HTTP server on loopback.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/application.h"
#include "engine/core/game_object.h"
#include "engine/render/texture.h"
#include "engine/time/time.h"
#include "engine/web/loopback_server.h"
#include "engine/web/web_request.h"
#include "res/WWWFileUtil.h"
#include "support/engine_world.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "toolkit/UITexture.h"

namespace {

namespace stdfs = std::filesystem;
using testing_support::LogCapture;
using testing_support::ReadText;
using testing_support::TempDir;
using testing_support::WriteText;

// One delivered event, whichever of the two download events carried it. A text event leaves
// texture null and a texture event leaves text empty, so a test can tell from the contents which
// route an answer took.
struct Result {
  std::string url;
  int code = 0;
  std::string text;
  std::shared_ptr<kelvo::Texture2D> texture;
  // Frame count at delivery, which lets a test show that an answer came in a later frame than its
  // request.
  int frame = 0;
};

// Encodes a single-colour picture, so a test can check any pixel without caring about row order,
// and can tell two pictures apart by size or colour.
std::string Png(int width, int height, kelvo::Color32 color) {
  kelvo::Texture2D picture(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) picture.SetPixel32(x, y, color);
  return picture.EncodeToPNG();
}

class UrlCacheTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Both folders are process-wide settings, so the old values are kept here and put back in
    // TearDown.
    savedData_ = kelvo::Application::persistentDataFolder();
    savedCache_ = kelvo::Application::temporaryCacheFolder();
    stdfs::create_directories(dir_ / "data");
    // The cache folder starts without its img subfolder. One test relies on that and takes a
    // missing img as proof that nothing was stored.
    stdfs::create_directories(dir_ / "cache");
    kelvo::Application::SetPersistentDataFolder((dir_ / "data").string());
    kelvo::Application::SetTemporaryCacheFolder((dir_ / "cache").string());
    util_ = WWWFileUtil::Instance();
    // The utility is a shared instance that outlives each test, so it is reset on the way in as
    // well as on the way out.
    util_->Reset();
    // The handlers capture this and append to a vector without a lock, so they have to run on the
    // test's own thread and be removed before the fixture goes away.
    textToken_ = WWWFileUtil::textDownloaded.Add([this](const std::string& url, int code, const std::string& text) {
      results_.push_back({url, code, text, nullptr, kelvo::Time::frameCount()});
    });
    textureToken_ = WWWFileUtil::textureDownloaded.Add(
        [this](const std::string& url, int code, const std::shared_ptr<kelvo::Texture2D>& texture) {
          results_.push_back({url, code, "", texture, kelvo::Time::frameCount()});
        });

    auto& http = server_.http();
    http.Get("/notes/today.txt", [this](const httplib::Request&, httplib::Response& response) {
      // Route handlers run on the server's side while the test steps frames, which is why the
      // counter is atomic.
      ++hits_;
      response.set_content("today's notes", "text/plain");
    });
    http.Get("/img/red.png", [this](const httplib::Request&, httplib::Response& response) {
      ++hits_;
      response.set_content(redPng_, "image/png");
    });
    http.Get("/img/page.png", [this](const httplib::Request&, httplib::Response& response) {
      ++hits_;
      // A successful response whose body is HTML despite the .png path, so only looking at the
      // bytes can reveal the failure.
      response.set_content("<html>not found</html>", "text/html");
    });
    http.Get("/img/cut.png", [this](const httplib::Request&, httplib::Response& response) {
      ++hits_;
      // Half of a valid PNG still begins with the PNG signature, so a check of the first bytes
      // alone would accept it.
      response.set_content(redPng_.substr(0, redPng_.size() / 2), "image/png");
    });
    http.Get("/video/clip.mp4", [this](const httplib::Request&, httplib::Response& response) {
      ++hits_;
      response.set_content(video_, "video/mp4");
    });
    // Sends a little, then trickles until the client goes (or 10 s pass).
    http.Get("/slow.bin", [this](const httplib::Request&, httplib::Response& response) {
      ++hits_;
      response.set_chunked_content_provider("application/octet-stream", [this](std::size_t, httplib::DataSink& sink) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline && !stopServing_) {
          // A failed write is how the server learns that the client has closed the connection.
          // Returning false ends the response as aborted, while done() below ends it normally.
          if (!sink.write("x", 1)) {
            clientWent_ = true;
            return false;
          }
          // The pause is cut into 5 ms sleeps so that stopServing_ is noticed quickly. One sleep
          // of the full stallMs_ could hold up server_.Stop() for 6 s in the stalled-transfer
          // test.
          const auto wake = std::chrono::steady_clock::now() + std::chrono::milliseconds(stallMs_);
          while (!stopServing_ && std::chrono::steady_clock::now() < wake)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        sink.done();
        return true;
      });
    });
    // Started last, once the routes and the data they serve are in place.
    server_.Start();
  }
  void TearDown() override {
    // Set before anything else so that a /slow.bin handler still in its loop finishes by the time
    // server_.Stop() is called.
    stopServing_ = true;
    WWWFileUtil::textDownloaded.Remove(textToken_);
    WWWFileUtil::textureDownloaded.Remove(textureToken_);
    util_->Reset();
    // The limit is static and one test lowers it to 1, which would otherwise carry over into later
    // tests.
    WWWFileUtil::LowSpeedSeconds = 30;
    EngineTest::TearDown();
    // The handlers read redPng_, video_ and the atomics, which are declared after server_ and so
    // destroyed before it. Stopping here ends the serving while those members still exist.
    server_.Stop();
    kelvo::Application::SetPersistentDataFolder(savedData_);
    kelvo::Application::SetTemporaryCacheFolder(savedCache_);
  }

  // Steps frames until results_ holds at least count entries, or returns false once bound has
  // passed. The count is a total since SetUp, not a number of new answers: a test waiting for its
  // second answer passes 2. If enough results are already there, no frame is stepped.
  bool StepUntilResults(std::size_t count, std::chrono::milliseconds bound = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (results_.size() < count) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      StepFrames(1);
      // Gives the server and the transfer some real time between frames.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  std::string Url(const std::string& path) const { return server_.url(path); }
  std::string Cached(const std::string& name) const { return (dir_ / "cache" / "img" / name).string(); }

  TempDir dir_;
  std::string savedData_, savedCache_;
  WWWFileUtil* util_ = nullptr;
  std::uint64_t textToken_ = 0, textureToken_ = 0;
  std::vector<Result> results_;
  web_test::LoopbackServer server_;
  std::atomic<int> hits_{0};
  std::atomic<bool> stopServing_{false};
  std::atomic<bool> clientWent_{false};
  std::atomic<int> stallMs_{20};
  const std::string redPng_ = Png(3, 2, {255, 0, 0, 255});
  // The explicit length 12 is needed because the literal starts with a zero byte, where a plain C
  // string would end. It is split in two because f is a hex digit and would otherwise be read as
  // part of \x18. With the 5000 filler bytes the body is 5012 bytes long.
  const std::string video_ = std::string(
                                 "\0\0\0\x18"
                                 "ftypmp42",
                                 12) +
                             std::string(5000, '\x7f');
};

TEST_F(UrlCacheTest, TextArrivesAndErrorsAreReported) {
  LogCapture log;
  util_->DownloadText(Url("/notes/today.txt"));
  EXPECT_TRUE(util_->IsDownloading(Url("/notes/today.txt")));
  // No route matches this path, so the server answers 404.
  util_->DownloadText(Url("/notes/missing.txt"));
  ASSERT_TRUE(StepUntilResults(2));
  // Both requests run at once and may finish in either order, so results are matched by URL and
  // not by index.
  for (const Result& r : results_) {
    if (r.url == Url("/notes/today.txt")) {
      // Code 2 comes with a delivered body, code 3 with an error message in the text.
      EXPECT_EQ(r.code, 2);
      EXPECT_EQ(r.text, "today's notes");
    } else {
      EXPECT_EQ(r.code, 3);
      EXPECT_NE(r.text.find("404"), std::string::npos) << r.text;
    }
  }
  EXPECT_TRUE(log.Contains(kelvo::LogType::Warning, "GetText Error: ")) << log.Dump();
  EXPECT_FALSE(util_->IsDownloading(Url("/notes/today.txt")));
}

TEST_F(UrlCacheTest, ImageIsCachedAndLaterRequestsNeedNoNetwork) {
  // A stored copy is read into a 32-bit ARGB texture without mipmaps,
  // anisotropic level 3, filtered bilinearly.
  const auto expectCopySettings = [](const kelvo::Texture2D& texture) {
    EXPECT_EQ(texture.pixelFormat(), kelvo::TexturePixelFormat::ARGB32);
    EXPECT_FALSE(texture.hasMipmaps());
    EXPECT_EQ(texture.anisotropicLevel(), 3);
    EXPECT_EQ(texture.filtering(), kelvo::TextureFiltering::Bilinear);
  };
  const std::string url = Url("/img/red.png");
  util_->DownloadTexture(url, Cached("red.png"));
  ASSERT_TRUE(StepUntilResults(1));
  ASSERT_EQ(results_[0].code, 2);
  ASSERT_TRUE(results_[0].texture);
  EXPECT_EQ(results_[0].texture->width(), 3);
  EXPECT_EQ(results_[0].texture->GetPixel32(1, 1), (kelvo::Color32{255, 0, 0, 255}));
  EXPECT_EQ(ReadText(Cached("red.png")), redPng_) << "the downloaded bytes are the copy";

  // The network is off for the second request: the copy answers, a frame later.
  server_.Stop();
  const int asked = kelvo::Time::frameCount();
  util_->DownloadTexture(url, Cached("red.png"));
  ASSERT_TRUE(StepUntilResults(2));
  EXPECT_EQ(results_[1].code, 2);
  ASSERT_TRUE(results_[1].texture);
  EXPECT_EQ(results_[1].texture->width(), 3);
  EXPECT_GT(results_[1].frame, asked) << "a cached image still answers after its short delay";
  // Still the one hit from the first request, so neither the code 2 nor the texture above came
  // from the server.
  EXPECT_EQ(hits_.load(), 1);
  expectCopySettings(*results_[1].texture);

  // A changed copy is what the next request shows.
  WriteText(Cached("red.png"), Png(5, 4, {0, 0, 255, 255}));
  // The server is still stopped, and the first picture was 3 wide. A width of 5 therefore shows
  // that the file is read again and that no earlier texture is reused.
  util_->DownloadTexture(url, Cached("red.png"));
  ASSERT_TRUE(StepUntilResults(3));
  ASSERT_TRUE(results_[2].texture);
  EXPECT_EQ(results_[2].texture->width(), 5);
  EXPECT_EQ(results_[2].texture->GetPixel32(0, 0), (kelvo::Color32{0, 0, 255, 255}));

  // The widget route reads the same copy.
  kelvo::GameObject* holder = kelvo::GameObject::Create("Avatar");
  auto* widget = holder->AddComponent<kelvo::gui::UITexture>();
  EXPECT_TRUE(WWWFileUtil::SetTextureFromCache(widget, Cached("red.png")));
  ASSERT_TRUE(widget->mainTexture());
  EXPECT_EQ(widget->mainTexture()->width(), 5);
  expectCopySettings(*widget->mainTexture());
  EXPECT_FALSE(WWWFileUtil::SetTextureFromCache(widget, Cached("none.png")));
}

TEST_F(UrlCacheTest, AnExistingCopyIsNeverOverwrittenByADownload) {
  // A copy that does not decode answers with a failure and stays as it is.
  WriteText(Cached("red.png"), "old bytes");
  util_->DownloadTexture(Url("/img/red.png"), Cached("red.png"));
  ASSERT_TRUE(StepUntilResults(1));
  EXPECT_EQ(results_[0].code, 3);
  // A match at position 0 means the text starts with this message. The texture handler stores an
  // empty text, so this failure must have come through the text event.
  EXPECT_EQ(results_[0].text.rfind("Read Native Texture Error. err=", 0), 0u) << results_[0].text;
  // The server is up and would have sent a valid image, so zero hits shows that the mere presence
  // of the file decides the route.
  EXPECT_EQ(hits_.load(), 0);
  EXPECT_EQ(ReadText(Cached("red.png")), "old bytes");
}

TEST_F(UrlCacheTest, BodiesThatAreNotImagesFailAndAreNotCached) {
  const char* paths[] = {"/img/page.png", "/img/cut.png", "/img/missing.png"};
  // The cached name is the last part of the path, so /img/cut.png would be stored as
  // cache/img/cut.png.
  for (const char* path : paths) util_->DownloadTexture(Url(path), Cached(stdfs::path(path).filename().string()));
  ASSERT_TRUE(StepUntilResults(3));
  for (const Result& r : results_) {
    EXPECT_EQ(r.code, 3) << r.url;
    EXPECT_FALSE(r.texture) << r.url;
  }
  EXPECT_FALSE(stdfs::exists(dir_ / "cache" / "img")) << "nothing was cached";
}

TEST_F(UrlCacheTest, StoppingARequestAbortsItsTransferAndReportsNothing) {
  const std::string url = Url("/slow.bin");
  util_->DownloadText(url);
  const auto started = std::chrono::steady_clock::now();
  while (hits_.load() == 0 && std::chrono::steady_clock::now() - started < std::chrono::seconds(5)) StepFrames(1);
  // A few more frames let the transfer get under way before it is stopped.
  StepFrames(3);
  ASSERT_EQ(kelvo::WebRequest::ActiveCount(), 1u);
  util_->RemoveDownloadCoroutine(url, true);
  EXPECT_FALSE(util_->IsDownloading(url));
  // No frame is stepped after the removal, so the transfer has to be gone by the time that call
  // returns.
  EXPECT_EQ(kelvo::WebRequest::ActiveCount(), 0u) << "the transfer ends with its routine";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The server notices the closed connection at a later write, at most a few stalls of 20 ms away,
  // so the test has to wait for it.
  while (!clientWent_ && std::chrono::steady_clock::now() < deadline) {
    StepFrames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(clientWent_) << "the server saw the connection close";
  // Extra frames give a late event the chance to show up before results_ is checked.
  StepFrames(5);
  EXPECT_TRUE(results_.empty());
}

// A request the transfer layer refuses before it starts (a URL longer than
// it takes) answers at once: the failure is reported and the URL is not left
// registered under a routine that has already ended.
TEST_F(UrlCacheTest, ARequestRefusedBeforeItStartsLeavesNoRegistration) {
  const std::string url = "http://127.0.0.1/" + std::string(9'000'000, 'a');
  util_->DownloadText(url);
  // No frame has been stepped, so the event must have fired inside DownloadText itself.
  ASSERT_EQ(results_.size(), 1u);
  EXPECT_EQ(results_[0].code, 3);
  EXPECT_FALSE(util_->IsDownloading(url));
}

TEST_F(UrlCacheTest, AStalledTransferIsAbortedByTheLowSpeedLimit) {
  WWWFileUtil::LowSpeedSeconds = 1;
  stallMs_ = 6000;  // one byte, then nothing for 6 s
  const auto started = std::chrono::steady_clock::now();
  util_->DownloadText(Url("/slow.bin"));
  ASSERT_TRUE(StepUntilResults(1, std::chrono::seconds(8)));
  // The next byte would come after 6 s. Ending in under 5 s shows that the 1 s limit stopped the
  // transfer and not renewed traffic.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << "aborted before the stall ended";
  EXPECT_EQ(results_[0].code, 3);
  EXPECT_NE(results_[0].text.find("Operation too slow"), std::string::npos) << results_[0].text;
}

TEST_F(UrlCacheTest, ASecondRequestForARunningUrlWarnsAndBothAnswer) {
  LogCapture log;
  const std::string url = Url("/notes/today.txt");
  util_->DownloadText(url);
  util_->DownloadText(url);
  EXPECT_TRUE(log.Contains(kelvo::LogType::Warning, "当前已有当前url" + url + ", 将会覆盖掉!")) << log.Dump();
  // The warning speaks of overwriting, but that concerns the registration: the first request still
  // delivers its answer.
  ASSERT_TRUE(StepUntilResults(2));
  EXPECT_EQ(results_[0].code, 2);
  EXPECT_EQ(results_[1].code, 2);
}

TEST_F(UrlCacheTest, VideosReplaceTheStoredFileAndRefusedPathsFail) {
  const std::string local = (dir_ / "data" / "video" / "clip.mp4").string();
  // The new body is 5012 bytes. Writing it over this file without truncating would leave 14,988
  // old bytes at the end, which the comparison below would catch.
  WriteText(local, std::string(20000, 'o'));  // an older, longer file
  util_->DownloadMP4(Url("/video/clip.mp4"), local);
  ASSERT_TRUE(StepUntilResults(1));
  EXPECT_EQ(results_[0].code, 2);
  EXPECT_EQ(results_[0].text, "Success");
  EXPECT_EQ(ReadText(local), video_) << "replaced completely";

  LogCapture log;
  // This path lies beside the data and cache folders, not inside either.
  util_->DownloadMP4(Url("/video/clip.mp4"), (dir_ / "elsewhere.mp4").string());
  ASSERT_TRUE(StepUntilResults(2));
  EXPECT_EQ(results_[1].code, 3);
  EXPECT_FALSE(stdfs::exists(dir_ / "elsewhere.mp4"));
  EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "refused path")) << log.Dump();
}

TEST(ChangeURLToNative, JoinsTheLastFolderAndTheFileName) {
  struct Case {
    const char* url;
    bool ok;
    const char* name;
  };
  // The name is the last folder joined to the file name, with the question mark dropped: a and
  // b.png?x=1 give ab.pngx=1. An empty file name, as after a trailing slash, fails. A failure can
  // still carry a name, as abcdefg does, so both values are checked in each case.
  const Case cases[] = {
      {"http://host/a/b.png?x=1", true, "ab.pngx=1"},
      {"abcdefg", false, "abcdefg"},
      {"abc", false, ""},
      {"/x", false, ""},
      {"a/b", false, ""},
      {"xy/a/b", true, "ab"},
      {"http://host/a/", false, ""},
      {"https://cdn.example.com/avatars/42/face.jpg", true, "42face.jpg"},
  };
  for (const Case& c : cases) {
    const auto [ok, name] = WWWFileUtil::ChangeURLToNative(c.url);
    EXPECT_EQ(ok, c.ok) << c.url;
    EXPECT_EQ(name, c.name) << c.url;
  }
}

}  // namespace
