// The resource manager through the binding, in developer mode over a
// built-in resources folder: scene objects come back as handles, assets as
// shared objects, and the load listener takes script functions.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/assets/resources.h"
#include "lua_vm.h"
#include "res/ResourceManager.h"
#include "support/engine_world.h"
#include "support/temp_dir.h"

namespace {

using Marlo::ResourceManager;

// Runs the resource manager's script surface against files written to a temporary folder for each
// test. SetUp points the engine's resources root and the manager's environment at that folder, and
// the tests then load by path from Lua and inspect names, children and texts. The root, the
// environment and InitCallBack outlive a single test, so TearDown puts them back.
class BindResources : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    kelvo::Resources::SetRoot(dir_.path());
    ResourceManager::Environment env;
    // These functions capture the fixture, so the environment must be replaced before the fixture
    // goes away. The folders they name are never filled here, so what the tests load comes from
    // the resources root.
    env.bundleDirectory = [this] { return (dir_ / "bundles").string() + "/"; };
    env.streamingBundleDirectory = [this] { return (dir_ / "packaged").string() + "/"; };
    env.debugMode = [] { return true; };
    ResourceManager::SetEnvironment(env);
    Write("Data/Hello.txt", "hello\n");
    Write("UI/Panel.json", R"({"name": "Panel", "children": [{"name": "Title"}]})");
  }
  void TearDown() override {
    // The listener is cleared while the VM that holds its function is still open.
    vm_.Run("Marlo.ResourceManager.InitCallBack = nil");
    ResourceManager::SetEnvironment({});
    EngineTest::TearDown();
    kelvo::Resources::SetRoot({});
  }
  void Write(const std::string& relative, const std::string& text) {
    // An ofstream does not create missing folders, so they are made first. The temporary stream
    // closes at the end of its statement, which puts the text on disk before a load follows.
    std::filesystem::create_directories((dir_ / relative).parent_path());
    std::ofstream(dir_ / relative) << text;
  }

  testing_support::TempDir dir_;
  bind_test::LuaVm vm_;
};

TEST_F(BindResources, LoadsGiveObjectsAndTexts) {
  // Paths are given without an extension: 'Data/Hello' finds Hello.txt.
  EXPECT_EQ(vm_.Run("return Marlo.ResourceManager.LoadTextAsset('Data/Hello')"), "hello\n");
  EXPECT_EQ(vm_.Run("local go = Marlo.ResourceManager.LoadAndInstance('UI/Panel');"
                    "return go.name .. ':' .. go.transform.childCount"),
            "Panel(Clone):1");
  // Load hands over the template, not an instance in the scene; its typeName tells what it would
  // make.
  EXPECT_EQ(vm_.Run("local t = Marlo.ResourceManager.getInstance():Load('UI/Panel'); return t.typeName"), "GameObject");
  // A missing resource gives nil and no script error, so callers have to test the result.
  EXPECT_EQ(vm_.Run("return Marlo.ResourceManager.LoadAndInstance('UI/Missing')"), "nil");
  EXPECT_EQ(vm_.Run("local text = Marlo.ResourceManager.LoadAsync('Data/Hello'); return text.text"), "hello\n");
}

TEST_F(BindResources, TemplateHeldByAScriptInstantiatesUnderAParent) {
  ASSERT_EQ(vm_.Run("template = Marlo.ResourceManager.getInstance():Load('UI/Panel');"
                    "root = GameObject.New('root')"),
            "nil");
  // The and passes the name on only if the parent is right, so one comparison checks both. The
  // given name replaces the "Panel(Clone)" seen with LoadAndInstance.
  EXPECT_EQ(vm_.Run("local go = Marlo.ResourceManager.InstanceGameObject(template, 'Copy', root.transform);"
                    "return go.transform.parent == root.transform and go.name"),
            "Copy");
  EXPECT_NE(vm_.Run("Marlo.ResourceManager.InstanceGameObject(nil, 'Copy', root.transform)")
                .find("invalid arguments to method: Marlo.ResourceManager.InstanceGameObject"),
            std::string::npos);
}

TEST_F(BindResources, InitCallBackHandsTheScriptsThePathAndTheObject) {
  ASSERT_EQ(vm_.Run("seen = {}; Marlo.ResourceManager.InitCallBack = function(path, object)"
                    "  seen[#seen + 1] = path .. '=' .. tostring(object and object.name) end"),
            "nil");
  // No frames are stepped, so the listener must have been called by the time LoadAsync returns.
  ASSERT_EQ(vm_.Run("Marlo.ResourceManager.LoadAsync('UI/Panel')"), "nil");
  EXPECT_EQ(vm_.Run("return table.concat(seen, ',')"), "UI/Panel=Panel");
  // The same load is repeated without the listener, and the count must stay at 1.
  ASSERT_EQ(vm_.Run("Marlo.ResourceManager.InitCallBack = nil; Marlo.ResourceManager.LoadAsync('UI/Panel')"), "nil");
  EXPECT_EQ(vm_.Run("return #seen"), "1");
}

}  // namespace

TEST_F(BindResources, PlayAnimationTakesAnObjectAKeyAPathAndTheTimeScaleSwitch) {
  Write("Anim/Slide.anim", R"({"curves": [{"property": "localPosition.x", "keys": [[0, 0, 1, 1], [1, 1, 1, 1]]}]})");
  EXPECT_EQ(vm_.Run("coin = Marlo.ResourceManager.LoadAndInstance('UI/Panel');"
                    "Marlo.ResourceManager.PlayAnimation(coin, 'slide', 'Anim/Slide', false)"),
            "nil");
  // The curve rises from 0 to 1 over one second in a straight line, so five frames of 0.1 bring x
  // to 0.50.
  StepFrames(5, 0.1);
  EXPECT_EQ(vm_.Run("return string.format('%.2f', coin.transform.localPosition.x)"), "0.50");
  vm_.Run("coin = nil");
}
