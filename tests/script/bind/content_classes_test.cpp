// The content and UI classes of the scripts through the binding: log files,
// URL downloads.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include "engine/app/application.h"
#include "engine/assets/instantiate.h"
#include "engine/assets/resources.h"
#include "engine/core/game_object.h"
#include "engine/render/texture.h"
#include "log/ADLocalLog.h"
#include "log/GameLogUtil.h"
#include "lua_vm.h"
#include "res/VersionManager.h"
#include "res/WWWFileUtil.h"
#include "support/engine_world.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "toolkit/UITexture.h"
#include "ui/GuideMask.h"
#include "ui/ScrollViewAnimController.h"
#include "ui/UIEventHandle.h"
#include "ui/UITools.h"

namespace {

namespace stdfs = std::filesystem;

// Drives the log, download, widget and content classes from Lua snippets and checks both the text
// that Run returns and the state seen from C++. The fixture points the engine's data and cache
// folders and the log recorder into a temporary directory before each test and restores or clears
// them afterwards. Each test has one VM, so a global set in one Run, such as btn, id or m, is
// still there in the next. Several of the classes keep static state, which TearDown or the end of
// the test has to reset.
class BindLogFiles : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Both folders are settings of the whole process, so the old values are kept for TearDown
    // before they are replaced.
    savedData_ = kelvo::Application::persistentDataFolder();
    savedCache_ = kelvo::Application::temporaryCacheFolder();
    stdfs::create_directories(dir_ / "data");
    stdfs::create_directories(dir_ / "cache");
    kelvo::Application::SetPersistentDataFolder((dir_ / "data").string());
    kelvo::Application::SetTemporaryCacheFolder((dir_ / "cache").string());
    // Given with a trailing slash; the recorder test finds its file below this folder, in
    // LogicLog.
    ADLocalLog::cacheFolder = (dir_ / "cache").string() + "/";
  }
  void TearDown() override {
    // Closed first, so that no script value is left holding on to the engine world while that is
    // torn down.
    vm_.Close();
    // The open log file and the root path are static and would otherwise carry over into the next
    // test, whose directory is a different one.
    GameLogUtil::CloseLogFile();
    GameLogUtil::SetRootPath("");
    EngineTest::TearDown();
    // Static as well: lines left in the cache would show up in the next test's comparison.
    ADLocalLog::caches.clear();
    ADLocalLog::cacheFolder.clear();
    kelvo::Application::SetPersistentDataFolder(savedData_);
    kelvo::Application::SetTemporaryCacheFolder(savedCache_);
  }
  // Results come back as text, so numbers and booleans are compared as "6" or "true". A Lua error
  // comes back as text starting with "error: ".
  std::string Run(const std::string& code) { return vm_.Run(code); }

  // Declared before the VM and so destroyed after it, because members are destroyed in reverse
  // order.
  testing_support::TempDir dir_;
  std::string savedData_, savedCache_;
  bind_test::LuaVm vm_;
};

TEST_F(BindLogFiles, ScriptsWriteAndManageTheirLogFiles) {
  // Ends in a slash because the snippets below append 'a.log' straight to it.
  const std::string root = (dir_ / "data" / "logs").string() + "/";
  Run("GameLogUtil.RootPath = '" + root + "'");
  // Five letters and the line end that Write adds make 6 bytes. The folder holds just this file,
  // so its size is the same.
  EXPECT_EQ(Run("GameLogUtil.Write('a.log', 'hello'); return GameLogUtil.GetFileLength('a.log')"), "6");
  EXPECT_EQ(Run("return GameLogUtil.FileExists('" + root + "a.log')"), "true");
  EXPECT_EQ(Run("return GameLogUtil.DirectorySize('" + root + "')"), "6");
  // The path lies outside the log root, and the call has to answer false rather than raise an
  // error.
  EXPECT_EQ(Run("return GameLogUtil.FileDelete('/etc/passwd')"), "false");
  EXPECT_EQ(
      Run("return GameLogUtil.SendFileSegmentToServer('id', 'http://127.0.0.1:9/', '" + root + "a.log', 0, 99, 'txt')"),
      "false");
  // Reads the file from C++, so the check does not rest on the lengths the class itself reports.
  EXPECT_EQ(testing_support::ReadText(dir_ / "data" / "logs" / "a.log"), "hello\n");
}

TEST_F(BindLogFiles, TheRecorderTakesLinesAndAnswersIntervals) {
  // The recorder is a component, and the lines below go through its Instance, so one has to be in
  // the world first.
  kelvo::GameObject::Create("root")->AddComponent<ADLocalLog>();
  EXPECT_EQ(Run("return ADLocalLog.IsCanLog() and ADLocalLog.isEnable"), "true");
  Run("ADLocalLog.AddLog('from a script')");
  // An added line waits in the cache until WriteCache runs; only then is there a file for the
  // interval query.
  ASSERT_EQ(ADLocalLog::caches, std::vector<std::string>{"from a script"});
  ADLocalLog::Instance->WriteCache();
  // The out parameters arrive as extra results after the flag. With the current time as the limit
  // the interval covers the whole file, from 0 to its size in bytes. The file is named after the
  // day, in the same format the snippet passes.
  EXPECT_EQ(Run("local ok, s, e = ADLocalLog.Instance:GetTimeInterval(os.date('%Y%m%d'), os.time()); "
                "return tostring(ok) .. ' ' .. s .. ' ' .. e"),
            "true 0 " + std::to_string(stdfs::file_size(dir_ / "cache/LogicLog" / Run("return os.date('%Y%m%d')"))));
  // No file was written for that day, so the flag is false.
  EXPECT_EQ(Run("local ok = ADLocalLog.Instance:GetTimeInterval('19990101', os.time()); return ok"), "false");
  EXPECT_EQ(Run("ADLocalLog.logUrl = 'http://h/{0}/{1}'; return ADLocalLog.logUrl"), "http://h/{0}/{1}");
}

TEST_F(BindLogFiles, UrlDownloadsAreOneInstanceWithTheirOperations) {
  // Instance works both as a value and as a call, and New gives the same object instead of a
  // second one.
  EXPECT_EQ(Run("return WWWFileUtil.Instance == WWWFileUtil.Instance() and WWWFileUtil.New() == WWWFileUtil.Instance"),
            "true");
  // The name is what follows the host with '/' and '?' taken out: a/b.png?x=1 becomes ab.pngx=1,
  // printed here right after "true".
  EXPECT_EQ(Run("local ok, name = WWWFileUtil.ChangeURLToNative('http://h/a/b.png?x=1'); return tostring(ok) .. name"),
            "trueab.pngx=1");
  EXPECT_EQ(Run("return type(WWWFileUtil.Instance.DownloadTexture)"), "function");
  // nil registers the URL without a routine; a stop then has nothing to stop.
  EXPECT_EQ(Run("WWWFileUtil.Instance:AddDownloadCoroutine('u', nil)"), "nil");
  EXPECT_TRUE(WWWFileUtil::Instance()->IsDownloading("u"));
  EXPECT_EQ(Run("WWWFileUtil.Instance:RemoveDownloadCoroutine('u', true)"), "nil");
  EXPECT_FALSE(WWWFileUtil::Instance()->IsDownloading("u"));
  // Only a routine (its handle, or what coroutine.start gave) is taken.
  for (const char* wrong : {"'u'", "5", "{}", "function() end", "coroutine.create(function() end)"}) {
    SCOPED_TRACE(wrong);
    // Each wrong value is Lua source pasted into the call, so 'u' arrives as a string and {} as a
    // table.
    const std::string result = Run(std::string("WWWFileUtil.Instance:AddDownloadCoroutine('u', ") + wrong + ")");
    EXPECT_EQ(result.rfind("error: ", 0), 0u) << result;
    EXPECT_NE(result.find("invalid arguments to method: WWWFileUtil.AddDownloadCoroutine"), std::string::npos)
        << result;
    // A refused call must fail before it registers the URL, not after.
    EXPECT_FALSE(WWWFileUtil::Instance()->IsDownloading("u"));
  }
}

TEST_F(BindLogFiles, ScriptsRegisterAndRemoveWidgetEvents) {
  kelvo::GameObject* button = kelvo::GameObject::Create("Button");
  kelvo::GameObject::Create("Label", button->transform());
  EXPECT_EQ(Run("btn = GameObject.Find('Button'); id = UITools.AddEvtArg(btn, 'Label', 'x', 'onClick'); return id > 0"),
            "true");
  // The id a script receives is the key of the entry in the C++ map.
  EXPECT_EQ(Run("return id"), std::to_string(UITools::UIEventHandleMap().begin()->first));
  // An id of 0 means that the named child was not found; real ids are above 0.
  EXPECT_EQ(Run("return UITools.AddEvtArg(btn, 'Missing', 'x', 'onClick')"), "0");
  // After the removal, registering on the same Label again is expected to give the same id, even
  // for another event.
  EXPECT_EQ(Run("UITools.DelEvtArg(id); return UITools.AddEvtArg(btn, 'Label', 'y', 'onPress') == id"), "true");
  // The returned 'ok' shows that the removal raised no error, as Run would have given the error
  // text instead.
  EXPECT_EQ(Run("UITools.DelGameEvtArg(btn.transform:Find('Label').gameObject); return 'ok'"), "ok");
  EXPECT_EQ(Run("return GuestureCheck.Instance ~= nil and GuestureCheck.IsValid"), "true");
  // Reading the member back gives true once a function is set, not the function itself.
  EXPECT_EQ(Run("GuestureCheck.pressNotify = function() end; return GuestureCheck.pressNotify"), "true");
}

TEST_F(BindLogFiles, ContainersFillScriptTablesAndListsCascade) {
  // Comes before Instantiate, which has to turn the type names in the JSON into components.
  RegisterListComponents();
  // Each "ref" points to the child with that "id". The items array lists 2 and then 1, so the
  // script must see Value before Title there, in the order of the list and not of the children.
  const auto node = nlohmann::json::parse(R"({"name": "Card", "components": [{"type": "UIContainer", "items": [
      {"name": "title", "type": {"ref": 1}},
      {"name": "items", "mold": "Array", "client": [{"type": {"ref": 2}}, {"type": {"ref": 1}}]},
      {"name": "info", "mold": "Table", "client": [{"name": "value", "type": {"ref": 2}}]},
      {"name": "label", "type": {"ref": 3, "component": "UILabel"}}]}],
    "children": [{"name": "Title", "id": 1}, {"name": "Value", "id": 2},
                 {"name": "Label", "id": 3, "components": [{"type": "UILabel", "text": "Ace"}]}]})");
  ASSERT_NE(kelvo::Instantiate(node), nullptr);
  EXPECT_EQ(Run("local t = {gameObject = GameObject.Find('Card')}; UIContainer.FillProperty(t); "
                "return t.title.name .. ',' .. t.items[1].name .. ',' .. t.items[2].name .. ',' .. t.info.value.name"),
            "Title,Value,Title,Value");
  // The other form takes the object and the table separately, so the table needs no gameObject
  // entry.
  EXPECT_EQ(Run("local t = {}; UIContainer.FillProperty(GameObject.Find('Card'), t); return t.title.name"), "Title");
  EXPECT_EQ(Run("local t = {}; UIContainer.FillProperty(GameObject.Find('Card'), t); return t.label.text"), "Ace")
      << "a component entry reaches the script as the component";
  // With a gameObject that is no engine object the call raises no error and the table keeps its
  // own entry.
  EXPECT_EQ(
      Run("local t = {gameObject = 'not an object'}; UIContainer.FillProperty(t); return next(t) == 'gameObject'"),
      "true");
  EXPECT_NE(Run("UIContainer.FillProperty(5)").find("UIContainer.FillProperty: a script table is needed"),
            std::string::npos);

  kelvo::GameObject::Create("List")->AddComponent<ScrollViewAnimController>();
  EXPECT_EQ(Run("local c = GameObject.Find('List'):GetComponent('ScrollViewAnimController'); c.animGap = 0.5; "
                "c:Reset(); return c.animGap"),
            "0.5");
}

TEST_F(BindLogFiles, ScriptsOpenAndCloseTheGuideMask) {
  kelvo::GameObject* guide = kelvo::GameObject::Create("Guide");
  auto* overlay = kelvo::GameObject::Create("Overlay", guide->transform())->AddComponent<kelvo::gui::UITexture>();
  overlay->SetDimensions(100, 100);
  guide->AddComponent<GuideMask>();
  auto* target = kelvo::GameObject::Create("Target")->AddComponent<kelvo::gui::UIWidget>();
  target->SetDimensions(10, 10);
  // The widget is kept in the global m for the two calls further down. Returning
  // MaskType.UITexture at the end also proves that ShowMask raised no error.
  EXPECT_EQ(Run("m = GameObject.Find('Guide'):GetComponent('GuideMask'); "
                "m:ShowMask(0.1, GameObject.Find('Target'):GetComponent('UIWidget'), MaskType.UISprite, 0.7, -1, 1, "
                "Vector3.New(0, 0, 0)); return MaskType.UITexture"),
            "2");
  EXPECT_EQ(Run("m:ResetMask(); return 'closed'"), "closed");
  // The error must name the unknown enumeration value, although the widget passed is nil as well.
  EXPECT_NE(Run("m:ShowMask(0.1, nil, 7, 0.7, 0, 1, Vector3.New(0, 0, 0))").find("no MaskType 7"), std::string::npos);
}

TEST_F(BindLogFiles, ScriptsRegisterAndQueryContentGroups) {
  // A group that is registered but not started reports -1, joined here to the "true" of the flag.
  EXPECT_EQ(Run("VersionManager.AddGroupData('Cards', {'Ace', 'King'}, true); "
                "return tostring(VersionManager.IsAutoDownloadGroup('Cards')) .. "
                "VersionManager.GetDownloadProgress('Cards')"),
            "true-1");
  // Once started, the group reports 0 and counts as downloading, even with an empty list.
  EXPECT_EQ(Run("VersionManager.Download('Cards', {}, true); return VersionManager.GetDownloadProgress('Cards') .. "
                "tostring(VersionManager.IsDownloading('Cards'))"),
            "0true");
  EXPECT_EQ(Run("VersionManager.maxDownloadGroup = 3; return VersionManager.maxDownloadGroup"), "3");
  // Joining the two answers also shows that neither is nil, since Lua cannot concatenate nil.
  EXPECT_EQ(Run("return VersionManager.GetBuildInfo('Slots2') .. VersionManager.GetBuildInfo('None')"), "Slots");
  // The variable is read right after the call, so the callback has to run before GetDownloadSize
  // returns.
  EXPECT_EQ(Run("local got; VersionManager.GetDownloadSize('Cards', function(n) got = n end); return got"), "0");
  EXPECT_EQ(Run("return VersionManager.GetDownloadURL()"), (dir_ / "data" / "Bundles").string());
  // Loads of what was never downloaded answer nil; the overloads are told apart by their arguments.
  EXPECT_EQ(Run("return tostring(VersionManager.LoadAndInstance('Nope')) .. "
                "tostring(VersionManager.LoadAndInstance('Nope', 'N')) "
                ".. tostring(VersionManager.LoadAndInstance('Nope', 'N', nil)) .. "
                "tostring(VersionManager.LoadAudioClip('Nope'))"),
            "nilnilnilnil");
  // None of these finds anything to load, and none may raise an error. The path at the end comes
  // back unchanged.
  EXPECT_EQ(Run("VersionManager.LoadAsync('Nope', ''); VersionManager.LoadAudioClipAsync('Nope'); "
                "VersionManager.LoadAndInstanceAsync('Nope'); VersionManager.PlayAnimation(nil, 'k', 'Nope', false); "
                "return VersionManager.GetRealAssetPath('A/b.prefab')"),
            "A/b.prefab");
  // Groups are static and would still be registered in the next test.
  VersionManager::ResetGroups();
}

TEST_F(BindLogFiles, ScriptsLoadATextureWidgetFromLooseFilesInSimulation) {
  // The picture is 8 by 2, so the widget's size shows that this file was read. Scripts name it
  // relative to the root and without its extension.
  testing_support::WriteText(dir_ / "Resources" / "Art" / "Picture.png", kelvo::Texture2D(8, 2).EncodeToPNG());
  kelvo::Resources::SetRoot(dir_ / "Resources");
  VersionManager::SetSimulationMode(true);
  EXPECT_EQ(Run("local t = VersionManager.LoadUITexture('Art/Picture'); "
                "return t.width .. 'x' .. t.height .. ' ' .. t.gameObject.name .. ' ' .. "
                "tostring(VersionManager.LoadUITexture('Art/Nope'))"),
            "8x2 Picture nil");
  EXPECT_EQ(Run("VersionManager.LoadUITextureAsync('Art/Picture'); return 'started'"), "started");
  // The asynchronous load completes over later frames, so the engine has to step before the
  // widgets are counted.
  StepFrames(2);
  // The later load's widget, inactive, beside the first one.
  const auto widgets = kelvo::GameObject::FindObjectsOfType<kelvo::gui::UITexture>(true);
  ASSERT_EQ(widgets.size(), 2u);
  // Exactly one of the two is active; comparing them with each other avoids relying on the order
  // of the search.
  EXPECT_NE(widgets[0]->gameObject()->activeSelf(), widgets[1]->gameObject()->activeSelf());
  // Simulation mode, the resource root and the cached entries outlive this test, so they are put
  // back here.
  VersionManager::SetSimulationMode(false);
  kelvo::Resources::SetRoot(stdfs::path());
  VersionManager::Instance()->cached.clear();
}

}  // namespace
