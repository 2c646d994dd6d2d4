// Group downloads against a private nginx on loopback: a whole group, a
// combined group, a bundle refused by its SHA-256, one transfer shared by two
// tasks, a download killed and resumed with ranges, and the queue's rules.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>

#include "engine/app/application.h"
#include "engine/assets/asset.h"
#include "engine/render/texture.h"
#include "engine/web/download_file.h"
#include "engine/web/web_request.h"
#include "res/AssetVersionEngine.h"
#include "res/VersionManager.h"
#include "support/bundle_writer.h"
#include "support/engine_world.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/nginx_server.h"
#include "support/temp_dir.h"
#include "toolkit/UITexture.h"

namespace {

namespace stdfs = std::filesystem;
using Json = nlohmann::json;
using testing_support::LogCapture;

// The temp dir holds separate trees: content/ is served by nginx, data/ is the app's persistent
// folder where downloads land, and tls/ has the certificates. SetUp writes the bundles and
// versions.json but starts no server, so a test can still change version_ and call WriteVersion
// before StartServer.
class GroupDownloadE2E : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The persistent folder is process-wide, so the old one is kept here and put back in TearDown.
    // Otherwise later tests would write below a temp dir that belongs to this fixture.
    savedData_ = kelvo::Application::persistentDataFolder();
    kelvo::Application::SetPersistentDataFolder((dir_ / "data").string());
    stdfs::create_directories(dir_ / "data");
    certs_ = testing_support::MakeTestCertificates(dir_ / "tls");
    kelvo::WebRequest::SetCAFile(certs_.caFile.string());
    // Real bundles: two for "Cards" (b depends on a), one for "Chips", one
    // large one for the kill trial.
    Bundle("cards_a", testing_support::BundleWriter().AddText("Ace", "ace of spades"));
    Bundle("cards_b", testing_support::BundleWriter().AddText("King", "king of hearts"));
    Bundle("chips", testing_support::BundleWriter()
                        .AddText("Chip", "a red chip")
                        .Add("ChipFace", "Texture2D", kelvo::Texture2D(4, 2).EncodeToPNG()));
    // A fixed seed gives the same bytes on every run, and random bytes barely compress, so the
    // bundle stays near 4 MiB. The kill trial relies on that: it stops the child just past 1 MiB,
    // with roughly three quarters still to fetch.
    std::mt19937 random(7);
    std::string noise(4 * 1024 * 1024, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    Bundle("table", testing_support::BundleWriter().Add("Felt", "TextAsset", noise).Store());
    version_["version"] = 1;
    // Has to come after Bundle("cards_b"), because Bundle assigns the whole record and would set
    // the dependencies back to an empty array.
    version_["bundles"]["cards_b"]["dependencies"] = Json::array({"cards_a"});
    // Groups name assets, and this table leads from an asset to its bundle. "King" therefore means
    // cards_b, plus cards_a through the dependency above.
    version_["assets"] = {
        {"Ace", "cards_a"}, {"King", "cards_b"}, {"Chip", "chips"}, {"ChipFace", "chips"}, {"Felt", "table"}};
    WriteVersion();
  }
  void TearDown() override {
    AssetVersionEngine::Instance().Reset();
    EngineTest::TearDown();
    nginx_.reset();
    kelvo::WebRequest::SetCAFile("");
    kelvo::Application::SetPersistentDataFolder(savedData_);
  }
  // Writes the bundle, then reads the finished file back, so that size and hash describe the exact
  // bytes the server will send. The same bytes stay in bytes_ for comparison with the downloaded
  // copy. Calling it again for a name replaces the whole record.
  void Bundle(const std::string& name, testing_support::BundleWriter writer) {
    const stdfs::path file = dir_ / "content" / "groups" / "bundles" / (name + ".bundle");
    stdfs::create_directories(file.parent_path());
    writer.Write(file);
    const std::string bytes = testing_support::ReadText(file);
    bytes_[name] = bytes;
    version_["bundles"][name] = {{"file", "bundles/" + name + ".bundle"},
                                 {"size", bytes.size()},
                                 {"hash", testing_support::Sha256Hex(bytes)},
                                 {"dependencies", Json::array()}};
  }
  void WriteVersion() { testing_support::WriteText(dir_ / "content" / "groups" / "versions.json", version_.dump()); }
  void StartServer(const std::string& extra = "") {
    testing_support::NginxConfig config{dir_ / "nginx", dir_ / "content", certs_};
    // Any non-empty value selects the throttled template; the text itself is not passed on. The
    // template is copied from the source tree into the temp dir, and the server is pointed at the
    // copy.
    if (!extra.empty()) {
      const stdfs::path file = dir_ / "nginx.conf.in";
      std::string text = testing_support::ReadText(stdfs::path(SHELL_SOURCE_DIR) / "tests/res/throttled_nginx.conf.in");
      testing_support::WriteText(file, text);
      config.templateFile = file;
    }
    nginx_ = std::make_unique<testing_support::NginxServer>(config);
  }
  // The manager set up as the boot leaves it.
  VersionManager* Boot() {
    VersionManager* manager = VersionManager::Instance();
    // The URL depends on the running server, so StartServer must come before Boot. It is set
    // before Init starts, and frames are then stepped until the coroutine has filled in
    // downloadStatusFile.
    VersionManager::SetDownloadURL(nginx_->baseUrl() + "/groups/");
    manager->StartCoroutine(manager->Init());
    StepUntil([manager] { return !manager->downloadStatusFile.empty(); });
    return manager;
  }
  // Asks done() before the first step, so a condition that already holds costs no frame. The bound
  // is wall-clock time, not game time, and the 1 ms sleep per turn gives the transfers real time
  // to move. Returns false once the bound has passed.
  bool StepUntil(const std::function<bool()>& done, std::chrono::seconds bound = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      StepFrames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // Counts how often the text occurs in the server's access log. A path that is a prefix of
  // another would count both, so callers pass the method and the full file name, as in "GET
  // /groups/bundles/chips.bundle".
  int Requests(const std::string& path) const {
    const std::string log = nginx_->AccessLog();
    int count = 0;
    for (std::size_t at = log.find(path); at != std::string::npos; at = log.find(path, at + 1)) ++count;
    return count;
  }
  // A finished bundle lies under its bare name: bundles/chips.bundle on the server becomes
  // Bundles/chips here. While it is being fetched, the name carries the suffix ".download".
  stdfs::path Local(const std::string& name) const { return dir_ / "data" / "Bundles" / name; }

  testing_support::TempDir dir_;
  std::string savedData_;
  testing_support::TestCertificates certs_;
  std::unique_ptr<testing_support::NginxServer> nginx_;
  // In-memory form of versions.json. Changes to it reach the server's folder only through
  // WriteVersion.
  Json version_ = Json::object();
  std::map<std::string, std::string> bytes_;
};

TEST_F(GroupDownloadE2E, AGroupAndACombinedGroupDownloadAndComplete) {
  StartServer();
  Boot();
  VersionManager::AddGroupData("Cards", {"King"}, true);
  VersionManager::AddGroupData("Chips", {"Chip"}, false);
  // King needs cards_b and cards_a, and Chip needs chips, so the joined group covers three of the
  // four bundles. That is why "table" must still be absent at the end.
  VersionManager::AddGroupData("Cards_Chips", {"King", "Chip"}, false);
  // Progress is -1 for a group nobody has asked for, and turns to 0 inside Download itself, before
  // a frame has run.
  EXPECT_EQ(VersionManager::GetDownloadProgress("Cards_Chips"), -1.0f);
  VersionManager::Download("Cards_Chips");
  EXPECT_EQ(VersionManager::GetDownloadProgress("Cards_Chips"), 0.0f);
  EXPECT_TRUE(VersionManager::IsDownloading("Cards_Chips"));
  ASSERT_TRUE(StepUntil([] { return VersionManager::IsDownloaded("Cards_Chips"); }));
  EXPECT_TRUE(VersionManager::IsDownloaded("Cards")) << "a combined group completes its parts";
  EXPECT_TRUE(VersionManager::IsDownloaded("Chips"));
  EXPECT_FALSE(VersionManager::IsDownloading("Cards_Chips"));
  for (const char* name : {"cards_a", "cards_b", "chips"}) {
    EXPECT_EQ(testing_support::ReadText(Local(name)), bytes_[name]) << name;
  }
  EXPECT_FALSE(stdfs::exists(Local("table")));
  // The slot is not required to be free at the moment IsDownloaded turns true; the queue gets two
  // more frames to drop the finished group.
  StepFrames(2);
  EXPECT_TRUE(VersionManager::ProgressingGroup.empty()) << "the slot is free again";

  // Loading from the downloaded bundles, released in batches.
  EXPECT_EQ(VersionManager::LoadTextAsset("King"), "king of hearts");
  const std::shared_ptr<kelvo::Asset> ace = VersionManager::Load("Ace", "TextAsset");
  ASSERT_NE(ace, nullptr);
  EXPECT_EQ(VersionManager::Load("Felt", ""), nullptr) << "not downloaded";
  const kelvo::gui::UITexture* face = VersionManager::LoadUITexture("ChipFace");
  ASSERT_NE(face, nullptr);
  ASSERT_NE(face->mainTexture(), nullptr);
  // Width 4 matches the 4x2 PNG packed in SetUp, so the picture was really decoded from the
  // downloaded bundle.
  EXPECT_EQ(face->mainTexture()->width(), 4);
  // The first call puts what was loaded into one batch to be released after 0.1 s. The ten frames
  // of 0.02 s below add up to 0.2 s, enough for the batch to fall due.
  VersionManager::UnloadAll(0.1f);
  VersionManager::UnloadAll(0.1f);  // nothing new loaded: no second batch
  EXPECT_EQ(VersionManager::Instance()->cachedRelease.size(), 1u);
  StepFrames(10, 0.02);
  EXPECT_TRUE(VersionManager::Instance()->cachedRelease.empty());
  // The test still holds a pointer to the asset, so the object itself is alive; the release has
  // emptied its content.
  EXPECT_EQ(std::dynamic_pointer_cast<kelvo::TextAsset>(ace)->text(), "") << "released";

  // The next start finds them downloaded without asking the server.
  AssetVersionEngine::Instance().Initialize();
  // Clearing the group states imitates a restart. InitDownloadStatus has to work out again that
  // "Cards" is complete, with the bundles still on disk.
  VersionManager::Instance()->downloadGroup.clear();
  VersionManager::InitDownloadStatus();
  EXPECT_TRUE(VersionManager::IsDownloaded("Cards"));
  // -5 marks "no answer yet". Zero or -1 would not do, since both are real progress values.
  float real = -5;
  VersionManager::GetRealDownloadProgress("Chips", [&real](float value) { real = value; });
  StepUntil([&real] { return real != -5; });
  EXPECT_EQ(real, 1.0f);
  float size = -5;
  VersionManager::AddGroupData("Table", {"Felt"}, false);
  // The size arrives before the call returns, so no frames are stepped here, unlike the progress
  // query above. Nothing of "table" is on disk, so the answer is the full bundle size.
  VersionManager::GetDownloadSize("Table", [&size](float value) { size = value; });
  EXPECT_EQ(size, static_cast<float>(bytes_["table"].size()));
}

TEST_F(GroupDownloadE2E, ABundleWithTheWrongDigestIsRefusedAfterItsRetries) {
  // 64 zeros have the length of a SHA-256 in hex but do not match the bundle. SetUp has already
  // written versions.json, so it must be written again before the server starts.
  version_["bundles"]["chips"]["hash"] = std::string(64, '0');
  WriteVersion();
  StartServer();
  Boot();
  LogCapture log;
  VersionManager::AddGroupData("Chips", {"Chip"}, false);
  VersionManager::Download("Chips");
  // Download sets the progress to 0 at once, so a -1 seen here means the group failed, not that it
  // was never asked for.
  ASSERT_TRUE(StepUntil([] { return VersionManager::GetDownloadProgress("Chips") == -1.0f; }));
  EXPECT_TRUE(log.Contains(kelvo::LogType::Warning, "Group Download Error. group=Chips")) << log.Dump();
  EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "refused by its SHA-256")) << log.Dump();
  EXPECT_EQ(Requests("GET /groups/bundles/chips.bundle"), 3) << "three attempts with two retries";
  EXPECT_FALSE(stdfs::exists(Local("chips")));
  // Neither the final name nor the staging name may remain, or refused bytes could be taken for a
  // finished or resumable download.
  EXPECT_FALSE(stdfs::exists(Local("chips.download")));
  EXPECT_FALSE(VersionManager::IsDownloading("Chips"));
  EXPECT_TRUE(VersionManager::ProgressingGroup.empty()) << "a failed group leaves the queue";
}

TEST_F(GroupDownloadE2E, TwoTasksAskingForOneBundleShareOneTransfer) {
  StartServer();
  Boot();
  AssetVersionEngine& engine = AssetVersionEngine::Instance();
  const SizeQuery query = engine.QuerySize({"Ace"});
  auto first = engine.StartDownload(query);
  // Both tasks start before a frame is stepped, so cards_a is wanted twice at the same time. The
  // log must still show one request for it, and one for cards_b.
  auto second = engine.StartDownload(engine.QuerySize({"King"}));  // needs cards_a too
  ASSERT_TRUE(StepUntil([&] { return first->isDone() && second->isDone(); }));
  EXPECT_EQ(first->status(), EngineStatus::Success);
  EXPECT_EQ(second->status(), EngineStatus::Success);
  EXPECT_EQ(first->progress(), 1.0f);
  EXPECT_EQ(Requests("GET /groups/bundles/cards_a.bundle"), 1);
  EXPECT_EQ(Requests("GET /groups/bundles/cards_b.bundle"), 1);
  EXPECT_LE(engine.peakTransfers(), AssetVersionEngine::kMaxPerHost);
}

TEST_F(GroupDownloadE2E, AKilledDownloadResumesWithARangeAndCompletes) {
  StartServer("throttled");
  const stdfs::path staging = Local("table.download");
  // The server starts before the fork, so parent and child talk to the same nginx and one access
  // log covers both runs. The child plays the app that gets killed.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    VersionManager* manager = Boot();
    (void)manager;
    VersionManager::AddGroupData("Table", {"Felt"}, false);
    VersionManager::Download("Table");
    const auto partial = kelvo::DownloadFile::PartialPath(staging);
    // If 1 MiB is not reached within 20 s, the child leaves with exit code 3. WIFSIGNALED is then
    // false and the parent reports it, instead of waiting for ever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      StepFrames(1);
      std::error_code code;
      for (const auto& path : {partial, staging}) {
        // SIGKILL cannot be caught, so no destructor or clean-up runs and the files stay as a
        // sudden death leaves them. Both the partial and the staging path are watched, whichever
        // holds the growing data.
        if (stdfs::exists(path, code) && stdfs::file_size(path, code) > 1024 * 1024) ::raise(SIGKILL);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::_exit(3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the child was not stopped mid-download";
  EXPECT_FALSE(stdfs::exists(Local("table"))) << "nothing half-done is in place";

  // The next run: the same group again.
  AssetVersionEngine::Instance().Reset();
  // The parent has not booted the manager in this test before, so what the child left on disk is
  // all there is to resume from.
  Boot();
  VersionManager::AddGroupData("Table", {"Felt"}, false);
  VersionManager::Download("Table");
  ASSERT_TRUE(StepUntil([] { return VersionManager::IsDownloaded("Table"); }, std::chrono::seconds(30)));
  EXPECT_EQ(testing_support::ReadText(Local("table")), bytes_["table"]);
  const std::string log = nginx_->AccessLog();
  // 206 is the HTTP status for a partial answer, and "bytes=" begins the value of a Range header.
  // Together they show a resumed transfer, not a fresh one.
  EXPECT_NE(log.find("206 "), std::string::npos) << log;
  EXPECT_NE(log.find("\"bytes="), std::string::npos) << "the second run asked for the rest only:\n" << log;
}

TEST_F(GroupDownloadE2E, QueueRulesAndTheStatusFile) {
  StartServer();
  VersionManager* manager = Boot();
  // An unregistered group holds the only slot; the next waits behind it.
  VersionManager::Download("Unknown");
  VersionManager::AddGroupData("Chips", {"Chip"}, false);
  VersionManager::Download("Chips");
  VersionManager::Download("Chips");  // already queued: nothing changes
  EXPECT_EQ(VersionManager::PreparedGroup.size(), 2u);
  StepFrames(20);
  EXPECT_EQ(VersionManager::ProgressingGroup, std::vector<std::string>{"Unknown"});
  EXPECT_EQ(VersionManager::GetDownloadProgress("Chips"), 0.0f);
  // A second slot lets "Chips" start beside "Unknown", which still holds the first one.
  VersionManager::maxDownloadGroup = 2;
  ASSERT_TRUE(StepUntil([] { return VersionManager::IsDownloaded("Chips"); }));

  // Downloaded again: back to 0, then complete at once with nothing to fetch.
  VersionManager::Download("Chips");
  EXPECT_EQ(VersionManager::GetDownloadProgress("Chips"), 0.0f);
  ASSERT_TRUE(StepUntil([] { return VersionManager::IsDownloaded("Chips"); }));

  LogCapture log;
  EXPECT_FALSE(VersionManager::IsAutoDownloadGroup("Nope"));
  bool called = false;
  VersionManager::GetDownloadSize("Nope", [&called](float) { called = true; });
  EXPECT_FALSE(called);
  // One line comes from IsAutoDownloadGroup and one from GetDownloadSize, whose callback stays
  // uncalled for an unknown group.
  EXPECT_EQ(log.Count(kelvo::LogType::Error, "read CommonDownloadConfig.lua error. not found group = Nope"), 2);

  // An empty group: total 0 reports 1, not NaN.
  VersionManager::AddGroupData("Empty", {}, false);
  float real = -5;
  VersionManager::GetRealDownloadProgress("Empty", [&real](float value) { real = value; });
  StepUntil([&real] { return real != -5; });
  EXPECT_EQ(real, 1.0f);

  EXPECT_EQ(VersionManager::GetDownloadData(), "");
  VersionManager::SaveDownloadData("{\"Chips\":1}");
  EXPECT_EQ(VersionManager::GetDownloadData(), "{\"Chips\":1}");
  EXPECT_EQ(manager->downloadStatusFile, VersionManager::GetDownloadURL() + "/DownloadStatus.txt");
  EXPECT_EQ(VersionManager::GetDownloadURL(), (dir_ / "data" / "Bundles").string());
  // The status file lies in the same folder as the bundles, so clearing removes it along with
  // "chips". The folder itself must survive.
  VersionManager::ClearDownloadData();
  EXPECT_TRUE(stdfs::is_directory(dir_ / "data" / "Bundles"));
  EXPECT_TRUE(stdfs::is_empty(dir_ / "data" / "Bundles"));
  EXPECT_EQ(VersionManager::GetDownloadData(), "");
}

}  // namespace
