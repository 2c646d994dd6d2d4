// The boot screens over the real built-in templates: the dialog queue, the
// loading view with its progress log and version label, and the network
// test with real pings on loopback.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "boot/BootScreens.h"
#include "boot/LoadingView.h"
#include "boot/NetWorkDetectionView.h"
#include "boot/TipsManager.h"
#include "engine/app/application.h"
#include "engine/assets/resources.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/screen.h"
#include "net/http/VantorHttpClient.h"
#include "res/ResourceManager.h"
#include "support/engine_world.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "toolkit/UIRoot.h"
#include "toolkit/UIToolkit.h"
#include "ui/IMO.h"
#include "ui/ScreenAdaptComponents.h"

namespace {

using kelvo::GameObject;
using testing_support::LogCapture;

// Builds the boot screens from their templates, presses buttons by calling their handlers and
// steps frames by hand to let destruction and layout take effect. The screens read static hooks
// (progress, version, hosts, system settings), and the dialogs wait in a queue in one shared
// TipsManager. A test sets the hooks before it creates a screen, and TearDown clears them along
// with the queue, since both would outlive the test. The network tests add a listener that
// collects the result reported when a screen closes.
class BootScreensTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The component types are registered before a template is loaded, because the templates are
    // turned into objects that carry these components.
    kelvo::gui::RegisterToolkitComponents();
    RegisterScreenAdaptComponents();
    RegisterBootScreenComponents();
    kelvo::Resources::SetRoot(std::filesystem::path(SHELL_SOURCE_DIR) / "game/Resources");
    // A fixed starting size; the aspect test sets its own sizes afterwards.
    kelvo::Screen::SetSize(1280, 720);
  }
  // Clears the queue and the hooks while the engine is still up. The hooks may hold references to
  // a test's local variables, which are gone by now.
  void TearDown() override {
    if (TipsManager::IsValid()) TipsManager::Instance()->Clear();
    LoadingView::progressSource = nullptr;
    LoadingView::versionSource = nullptr;
    NetWorkDetectionView::hostsSource = nullptr;
    NetWorkDetectionView::openSystemSettings = nullptr;
    EngineTest::TearDown();
    kelvo::Resources::SetRoot({});
  }

  static TipsManager& tips() { return *TipsManager::Instance(); }
  // Returns shared ownership, so a test can still read a dialog's state after it has left the
  // queue. An empty queue gives null.
  static std::shared_ptr<TipsData> Head() { return tips().tipsList().empty() ? nullptr : tips().tipsList().front(); }
  // Calls the click handler directly, so neither hit testing nor the button's visibility plays a
  // part. The assertion leaves only this helper, not the calling test.
  static void Press(kelvo::Handle<kelvo::gui::UIButton> button) {
    ASSERT_TRUE(button.alive());
    button->onClick(*button);
  }
  // The marker tells a label that is gone from one whose text is empty.
  static std::string Text(const kelvo::Handle<kelvo::gui::UILabel>& label) {
    return label.alive() ? label->text() : "<none>";
  }
};

// ---------------------------------------------------------------- dialogs

TEST_F(BootScreensTest, DialogsComeOneAtATimeInTheOrderPushedAndActionsRunBeforeTheNext) {
  std::vector<std::string> ran;
  // The arguments are the id, the text, the confirm action, the cancel action, then the captions
  // of the confirm and the cancel button.
  tips().Push(
      "first", "one", [&] { ran.push_back("first confirm"); }, [&] { ran.push_back("first cancel"); }, "Go", "");
  tips().Push(
      "second", "two", [&] { ran.push_back("second confirm"); }, nullptr, "", "");
  ASSERT_EQ(tips().tipsList().size(), 2u);
  const auto first = Head();
  EXPECT_EQ(first->state, TipsState::Showing);
  EXPECT_EQ(tips().tipsList()[1]->state, TipsState::Start) << "only the head is shown";
  ASSERT_TRUE(first->view.alive());
  EXPECT_EQ(Text(first->view->tipsContent), "one");
  EXPECT_EQ(Text(first->view->confirmBtnLabel), "Go");
  EXPECT_EQ(Text(first->view->cancelBtnLabel), "Cancel") << "an empty text gets the default";
  EXPECT_EQ(first->go->transform()->parent(), IMO::UIRoot()->transform());

  // An action that pushes a dialog: it waits behind the running one.
  tips().tipsList()[1]->confirmEvent = [&] {
    ran.push_back("second confirm");
    tips().Push(
        "third", "three", nullptr, [&] { ran.push_back("third cancel"); }, "", "");
  };
  Press(first->view->cancelBtn);
  // The object lives on until a frame is stepped, so this press still reaches a handler. "first
  // cancel" must nevertheless appear only once in `ran`.
  Press(first->view->cancelBtn);  // a dialog finishes once
  EXPECT_EQ(first->state, TipsState::Finish);
  const auto second = Head();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->id, "second");
  EXPECT_EQ(second->state, TipsState::Showing);
  Press(second->view->confirmBtn);
  const auto third = Head();
  ASSERT_NE(third, nullptr);
  // The third dialog was pushed while the second one's action was running, and came up only after
  // that action had ended and the second had left the queue.
  EXPECT_EQ(third->id, "third");
  EXPECT_EQ(ran, (std::vector<std::string>{"first cancel", "second confirm"}));
  // Destruction takes effect with a frame, which is why the objects are checked only after this
  // step.
  StepFrames(1);
  EXPECT_FALSE(first->go.alive()) << "a finished dialog's object is destroyed";
  EXPECT_FALSE(second->go.alive());
}

TEST_F(BootScreensTest, WithoutAConfirmActionOneCentredButtonRunsTheCancelAction) {
  int cancelled = 0;
  // The null confirm action is what selects the layout with one button; the cancel action then
  // runs from the confirm button.
  tips().Push(
      "AError", "fatal", nullptr, [&] { ++cancelled; }, "", "");
  const auto dialog = Head();
  ASSERT_TRUE(dialog->view.alive());
  TipsView& view = *dialog->view;
  EXPECT_FALSE(view.cancelBtn->gameObject()->activeSelf());
  // The remaining button takes the position of the template's middle marker, compared here in both
  // axes.
  EXPECT_EQ(view.confirmBtn->transform()->localPosition().x, view.midGo->transform()->localPosition().x);
  EXPECT_EQ(view.confirmBtn->transform()->localPosition().y, view.midGo->transform()->localPosition().y);
  EXPECT_EQ(Text(view.confirmBtnLabel), "Confirm");
  Press(view.confirmBtn);
  EXPECT_EQ(cancelled, 1);
  EXPECT_TRUE(tips().tipsList().empty());
}

TEST_F(BootScreensTest, ADialogDestroyedWhileShowingCountsAsFinishedAndAThrowingActionStillFinishes) {
  tips().Push(
      "gone", "a", [] {}, [] {}, "", "");
  tips().Push(
      "throws", "b", [] { throw std::runtime_error("broken action"); }, nullptr, "", "");
  tips().Push(
      "last", "c", [] {}, nullptr, "", "");
  // Destroys the dialog's object from outside, without a button press, as a change of screen
  // could. The queue must not wait forever for an answer that cannot come.
  kelvo::Object::Destroy(Head()->go.get());
  LogCapture log;
  // The frames let the destruction take effect and the queue notice it and show the next dialog.
  StepFrames(2);
  ASSERT_NE(Head(), nullptr);
  EXPECT_EQ(Head()->id, "throws");
  EXPECT_EQ(Head()->state, TipsState::Showing);
  EXPECT_TRUE(log.Contains(kelvo::LogType::Warning, "\"gone\" was destroyed while showing")) << log.Dump();
  // The action throws inside this call. Reaching the next line shows that the exception was caught
  // on the way; the log entry and the next dialog show that the queue moved on.
  Press(Head()->view->confirmBtn);
  EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "broken action")) << log.Dump();
  ASSERT_NE(Head(), nullptr);
  EXPECT_EQ(Head()->id, "last");
}

TEST_F(BootScreensTest, ADialogWhoseTemplateDoesNotLoadFinishesAtOnceAndTheNextComesUp) {
  // Resources with the UI root but without the dialog template.
  testing_support::TempDir resources;
  std::filesystem::create_directories(resources / "UI");
  // The UI root stays available, so the dialog's own template is the only thing whose absence can
  // fail the push.
  std::filesystem::copy_file(std::filesystem::path(SHELL_SOURCE_DIR) / "game/Resources/UI/UIRoot.json",
                             resources / "UI/UIRoot.json");
  kelvo::Resources::SetRoot(resources.path());
  // A template already loaded from the real folder could otherwise be served from the cache and
  // hide that it is missing.
  kelvo::Resources::ClearCache();
  LogCapture log;
  tips().Push(
      "lost", "no template", [] {}, nullptr, "", "");
  // No frame is stepped before this check: the push itself gives up on the dialog and takes it off
  // the queue.
  EXPECT_TRUE(tips().tipsList().empty());
  EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "the dialog \"lost\" cannot be shown")) << log.Dump();
  EXPECT_TRUE(log.Contains("UI/Reservation/Prefab/LocalTipsPanel")) << log.Dump();
  kelvo::Resources::SetRoot(std::filesystem::path(SHELL_SOURCE_DIR) / "game/Resources");
  kelvo::Resources::ClearCache();
  tips().Push(
      "found", "template back", [] {}, nullptr, "", "");
  ASSERT_NE(Head(), nullptr);
  EXPECT_EQ(Head()->state, TipsState::Showing);
}

// ---------------------------------------------------------------- loading

TEST_F(BootScreensTest, VersionLabelTexts) {
  // The first flag chooses the ending, Standard or Pro. The second alone gives the short DEV form,
  // which keeps "7" but drops "beta" and 42; with the third set as well it becomes the HotUp form,
  // which keeps 42 instead. An empty second text leaves its two separators side by side, as in
  // "V1.2.0__42".
  struct Case {
    LoadingView::VersionInfo info;
    const char* text;
  } cases[] = {
      {{"1.2.0", "beta", 42, "7", false, false, false}, "V1.2.0_beta_42_7_Pro"},
      {{"1.2.0", "", 42, "7", true, false, false}, "V1.2.0__42_7_Standard"},
      {{"1.2.0", "beta", 42, "7", false, true, false}, "V1.2.0_7_DEV_Pro"},
      {{"1.2.0", "beta", 42, "7", false, true, true}, "V1.2.0_HotUp_42_Pro"},
  };
  for (const Case& c : cases) EXPECT_EQ(LoadingView::VersionText(c.info), c.text);
}

TEST_F(BootScreensTest, LoadingViewShowsReportsWhileActiveAndLogsEachCaptionAndTenth) {
  VantorDelegates::UpdateProgressDelegate progress;
  // Both sources are set before the screen is created: the version label is checked right after
  // creation, with no frame in between.
  LoadingView::progressSource = &progress;
  LoadingView::versionSource = [] {
    return std::optional<LoadingView::VersionInfo>(
        LoadingView::VersionInfo{"1.0.0", "dev", 3, "1", false, false, false});
  };
  GameObject* screen =
      Marlo::ResourceManager::LoadAndInstance(LoadingView::kTemplatePath, "Loading", IMO::UIRoot()->transform());
  ASSERT_NE(screen, nullptr);
  const kelvo::Handle<LoadingView> view(screen->GetComponent<LoadingView>());
  ASSERT_TRUE(view.alive());
  EXPECT_EQ(Text(view->versionLabel), "V1.0.0_dev_3_1_Pro");

  // The rows are one sequence on the same view, and what is logged depends on the rows before.
  // Without progress (-1) a changed caption is logged. With progress a line comes only when a new
  // tenth is reached: 0.0 logs 0%, 0.05 is still in the first tenth, 0.12 enters the second and
  // logs 12%, 0.19 stays there, and 1.0 logs 100%.
  struct Report {
    std::string info;
    float progress;
    bool isDownload;
    std::string size, speed;
    // For a download the size replaces the caption, with the speed in full-width brackets after it
    // if there is one.
    std::string shown;
    bool barShown;
    const char* logged;  // nullptr: no line
  } reports[] = {
      {"Checking (1/11)", -1, false, "", "", "Checking (1/11)", false, "[Loading] Checking (1/11)"},
      {"Checking (1/11)", -1, false, "", "", "Checking (1/11)", false, nullptr},
      {"Checking (4/11)", -1, false, "", "", "Checking (4/11)", false, "[Loading] Checking (4/11)"},
      {"Updating", 0.0f, true, "0.00MB/10.00MB", "", "0.00MB/10.00MB", true, "[Loading] 0.00MB/10.00MB 0%"},
      {"Updating", 0.05f, true, "0.50MB/10.00MB", "1.0MB/s", "0.50MB/10.00MB（1.0MB/s）", true, nullptr},
      {"Updating", 0.12f, true, "1.20MB/10.00MB", "1.1MB/s", "1.20MB/10.00MB（1.1MB/s）", true,
       "[Loading] 1.20MB/10.00MB（1.1MB/s） 12%"},
      {"Updating", 0.19f, true, "1.90MB/10.00MB", "1.1MB/s", "1.90MB/10.00MB（1.1MB/s）", true, nullptr},
      {"Updating", 1.0f, true, "10.00MB/10.00MB", "1.2MB/s", "10.00MB/10.00MB（1.2MB/s）", true,
       "[Loading] 10.00MB/10.00MB（1.2MB/s） 100%"},
      {"Loading", -1, false, "", "", "Loading", false, "[Loading] Loading"},
  };
  for (const Report& r : reports) {
    SCOPED_TRACE(r.shown);
    // A new capture for each row, so the count below covers this report's lines alone.
    LogCapture log;
    progress(r.info, r.progress, r.isDownload, r.size, r.speed);
    EXPECT_EQ(Text(view->progressTips), r.shown);
    EXPECT_EQ(view->progressBar->gameObject()->activeSelf(), r.barShown);
    if (r.barShown) {
      EXPECT_FLOAT_EQ(view->progressBar->value(), r.progress);
    }
    EXPECT_EQ(log.Count("[Loading]"), r.logged ? 1 : 0) << log.Dump();
    if (r.logged) {
      EXPECT_TRUE(log.Contains(r.logged)) << log.Dump();
    }
  }

  // Hidden, it stops listening; destroyed, it leaves the list.
  screen->SetActive(false);
  progress("while hidden", -1, false, "", "");
  // The report sent while hidden is lost, not kept for later: the text is still that of the last
  // row.
  EXPECT_EQ(Text(view->progressTips), "Loading");
  screen->SetActive(true);
  progress("shown again", -1, false, "", "");
  EXPECT_EQ(Text(view->progressTips), "shown again");
  kelvo::Object::Destroy(screen);
  StepFrames(1);
  // The view took its handler off the delegate when it was destroyed. A handler left behind would
  // be called on an object that no longer exists.
  EXPECT_TRUE(progress.empty());
}

TEST_F(BootScreensTest, TheVersionLabelSitsInTheScreenCornerAtEveryAspect) {
  // The sizes are 16:9, 4:3 and a wide 13:6, so the corner is checked on both sides of the usual
  // shape.
  for (const auto& [width, height] : {std::pair{1280, 720}, std::pair{1024, 768}, std::pair{1560, 720}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    kelvo::Screen::SetSize(width, height);
    // Each pass needs a UI root built for its own screen size; the previous one is destroyed at
    // the end of the loop body.
    IMO::Reset();
    GameObject* screen =
        Marlo::ResourceManager::LoadAndInstance(LoadingView::kTemplatePath, "Loading", IMO::UIRoot()->transform());
    ASSERT_NE(screen, nullptr);
    // The label is put in its corner while frames run, so its position is read only after one.
    StepFrames(1);
    const LoadingView* view = screen->GetComponent<LoadingView>();
    // In the UI root's space the screen spans activeHeight design pixels
    // upwards and activeHeight x aspect across.
    const auto* root = IMO::UIRoot()->GetComponent<kelvo::gui::UIRoot>();
    // The product with a float comes first, so the division is not an integer one. With an active
    // height of 720 at 1280x720 the halves are 360 and 360 x 1280 / 720 = 640, which puts the
    // label at (616, -342).
    const float halfHeight = root->activeHeight() / 2.0f, halfWidth = halfHeight * width / height;
    // Brings the label's world position into the UI root's space, where the design pixels of the
    // expected values apply.
    const kelvo::Vector3 corner =
        IMO::UIRoot()->transform()->InverseTransformPoint(view->versionLabel->transform()->position());
    EXPECT_NEAR(corner.x, halfWidth - 24, 0.5);
    EXPECT_NEAR(corner.y, -halfHeight + 18, 0.5);
    kelvo::Object::Destroy(IMO::UIRoot());
    StepFrames(1);
  }
}

// ---------------------------------------------------------------- network test

class NetworkTestScreen : public BootScreensTest {
 protected:
  void SetUp() override {
    BootScreensTest::SetUp();
    // The HTTP client is a shared instance that outlives the fixture, and the handler captures
    // `this`. The token is kept so that TearDown can take exactly this handler off again.
    token_ = Marlo::Net::VantorHttpClient::getInstance()->ReceiveNetDetectionHandler.Add(
        [this](const std::string& result) { results_.push_back(result); });
  }
  void TearDown() override {
    Marlo::Net::VantorHttpClient::getInstance()->ReceiveNetDetectionHandler.Remove(token_);
    BootScreensTest::TearDown();
  }
  // Opens the screen and steps frames in real time until the checks are done
  // (the pings answer on their worker threads).
  kelvo::Handle<NetWorkDetectionView> RunTest(bool canSkip) {
    GameObject* screen = NetWorkDetectionView::Open(canSkip);
    EXPECT_NE(screen, nullptr);
    // EXPECT_NE does not stop the function, so the null screen has to be turned away here before
    // it is used.
    if (screen == nullptr) return {};
    kelvo::Handle<NetWorkDetectionView> view(screen->GetComponent<NetWorkDetectionView>());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Ends when the screen is gone, when the checks are done or at the deadline, so a ping that
    // never answers becomes a failed expectation, not a hanging test. The short sleep gives the
    // worker threads time to run.
    while (view.alive() && !view->testFinished() && std::chrono::steady_clock::now() < deadline) {
      StepFrames(1, 0.05);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(view.alive() && view->testFinished()) << "the checks did not finish";
    return view;
  }
  // Looks at the button object's own active flag only, not at its parents'.
  static bool Shown(const kelvo::Handle<kelvo::gui::UIButton>& button) {
    return button.alive() && button->gameObject()->activeSelf();
  }

  std::vector<std::string> results_;
  Marlo::Net::NetDetectionHandler::Token token_ = 0;
};

TEST_F(NetworkTestScreen, EachOutcomeOffersTheButtonsThatFit) {
  // A host setting may carry a port; the ping goes to the host (a refused
  // TCP connect is an answer too).
  const std::string answering = "127.0.0.1:8443";
  // The top-level domain "invalid" is reserved and never resolves, so this host fails in the name
  // lookup, whatever network the test runs on.
  const std::string unknown = "no-such-host.invalid";
  struct Case {
    const char* name;
    bool connected;
    std::string server, reference;
    bool canSkip;
    bool retry, setting, skip;
    std::vector<std::string> lines;  // in the screen's text, in order
    // The keys show how far the checks went. Without a network nothing else is tried; the
    // reference host, reported as "google", is asked only after the server failed. The second row
    // proves this: its reference host is unknown, yet it has no such entry.
    std::vector<std::string> resultKeys;
  } cases[] = {
      {"no connection",
       false,
       answering,
       answering,
       true,
       false,
       true,
       false,
       {"Network reachable...[F81A00]faild[-]", "[F81A00]Tips:Make sure the network is valid before trying again.[-]"},
       {"network"}},
      {"server answers",
       true,
       answering,
       unknown,
       true,
       true,
       false,
       false,
       {"Network reachable...[00FF11]suc[-]", "Server reachable...[00FF11]suc[-]"},
       {"network", "server"}},
      {"only the server fails, may skip",
       true,
       unknown,
       "127.0.0.1",
       true,
       true,
       false,
       true,
       {"Server reachable...[F81A00]faild[-]", "Google reachable...[00FF11]suc[-]"},
       {"network", "server", "google"}},
      {"only the server fails, may not skip",
       true,
       unknown,
       "127.0.0.1",
       false,
       true,
       false,
       false,
       {"Server reachable...[F81A00]faild[-]", "Google reachable...[00FF11]suc[-]"},
       {"network", "server", "google"}},
      {"nothing answers",
       true,
       unknown,
       unknown,
       true,
       false,
       true,
       false,
       {"Google reachable...[F81A00]faild[-]",
        "Tips:Make sure that Network Permissions is turned on or Switch Network Retry."},
       {"network", "server", "google"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaces the machine's real network state, so the first check has the row's outcome on any
    // host.
    kelvo::Application::SetReachabilityOverride(c.connected ? kelvo::NetworkReachability::ReachableViaLocalAreaNetwork
                                                            : kelvo::NetworkReachability::NotReachable);
    const std::string serverHost = c.server, referenceHost = c.reference;
    // The hook captures copies, so it does not depend on the row of the loop that set it.
    NetWorkDetectionView::hostsSource = [serverHost, referenceHost] {
      return NetWorkDetectionView::Hosts{serverHost, referenceHost};
    };
    LogCapture log;
    const auto view = RunTest(c.canSkip);
    ASSERT_TRUE(view.alive());
    EXPECT_EQ(Shown(view->_retryBtn), c.retry);
    EXPECT_EQ(Shown(view->_toSettingBtn), c.setting);
    EXPECT_EQ(Shown(view->_skipBtn), c.skip);
    const std::string text = Text(view->_tipsContent);
    // Each search starts behind the previous hit, so the lines must appear in the listed order. A
    // line that is missing leaves the position alone, and the rest are still checked.
    size_t at = 0;
    for (const std::string& line : c.lines) {
      const size_t found = text.find(line, at);
      EXPECT_NE(found, std::string::npos) << line << "\nin: " << text;
      if (found != std::string::npos) at = found + line.size();
    }
    // Three keys together with a retry button pick out the two rows in which only the server
    // fails. "server answers" has the button but two keys, and "nothing answers" has three keys
    // but no button, so neither may report an exception.
    EXPECT_EQ(log.Contains("ReportException(NetworkException)"),
              c.retry && !c.lines.empty() && c.resultKeys.size() == 3)
        << log.Dump();
    // Closing reports the results and the button once.
    results_.clear();
    Press(view->_closeBtn);
    // The screen is destroyed only with the next frame, so the second press still reaches its
    // handler and must add no second report.
    Press(view->_closeBtn);
    ASSERT_EQ(results_.size(), 1u);
    const auto result = nlohmann::json::parse(results_[0]);
    EXPECT_EQ(result.at("btn"), "close");
    // The values are strings: "0" for success and "-1" for no network.
    EXPECT_EQ(result.at("network"), c.connected ? "0" : "-1");
    // One more than the row's keys, for the "btn" entry. The exact size also catches keys that
    // should not be there.
    EXPECT_EQ(result.size(), c.resultKeys.size() + 1) << results_[0];
    for (const std::string& key : c.resultKeys) EXPECT_TRUE(result.contains(key)) << key;
    if (result.contains("server") && c.server == unknown) {
      EXPECT_NE(result.at("server").get<std::string>().find(">>"), std::string::npos) << "the lookup's error text";
    }
    StepFrames(1);
    EXPECT_FALSE(view.alive()) << "a closing button destroys the screen";
  }
}

TEST_F(NetworkTestScreen, ButtonsReportOncePerScreenAndSettingsStays) {
  kelvo::Application::SetReachabilityOverride(kelvo::NetworkReachability::NotReachable);
  int settingsOpened = 0;
  // The hook captures a local counter by reference; TearDown clears it after the test.
  NetWorkDetectionView::openSystemSettings = [&] { ++settingsOpened; };
  const auto offline = RunTest(true);
  ASSERT_TRUE(offline.alive());
  Press(offline->_toSettingBtn);
  EXPECT_EQ(settingsOpened, 1);
  EXPECT_TRUE(results_.empty()) << "the settings button does not close the screen";
  // A screen marked for destruction would disappear with this frame, so the check after it shows
  // that the settings button leaves the screen open.
  StepFrames(1);
  EXPECT_TRUE(offline.alive());
  // The handlers are called directly because the screen hides both buttons when there is no
  // network.
  offline->OnRetry();
  // Comes before the next frame, on a screen that has already reported. The first button wins: one
  // result, and it says "retry".
  offline->OnSkip();
  ASSERT_EQ(results_.size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(results_[0]).at("btn"), "retry");
}

}  // namespace
