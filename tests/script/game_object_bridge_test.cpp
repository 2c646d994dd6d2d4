// The scene-object bridge: objects made from templates (or clones of them)
// tell the scripts by their id when they come to life and when they go.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "engine/assets/instantiate.h"
#include "engine/core/game_object.h"
#include "script/LuaGameObjectBridge.h"
#include "script_world.h"

namespace {

using LuaFramework::LuaGameObjectBridge;

// Keeps an entry for each notification with the Lua type of the id in front: the id must arrive as
// a string, so 12 is recorded as "string:12 Start".
const char* kMain = R"(
calls = {}
LuaAPI = {}
function LuaAPI.KelvoGameObjectNotify(id, what)
  calls[#calls + 1] = type(id) .. ":" .. id .. " " .. what
end
function Main() end
)";

class GameObjectBridgeTest : public script_testing::ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    // The script has to be on disk before the host is initialized, so that LuaAPI exists when the
    // first object is made.
    WriteScript("Main.lua", kMain);
    host = MakeHost();
    ASSERT_TRUE(host->Initialize(nullptr));
  }
  std::string Calls() {
    // The list is joined in Lua so that it can be read back as one global. It keeps growing until
    // a test empties it, so a later result contains the earlier calls too.
    Run("callText = table.concat(calls, ';')");
    return Global("callText");
  }
  // A template node with one bridge; `id` left out when null.
  static nlohmann::json Node(const nlohmann::json& id) {
    nlohmann::json bridge = {{"type", "LuaGameObjectBridge"}};
    if (!id.is_null()) bridge["LuaObjectID"] = id;
    return {{"name", "Card"}, {"components", {bridge}}};
  }
};

// An id of 0 is a real id and is reported, while -1 keeps the object silent at both ends.
// DestroyImmediate acts at once, so the Destroy entry can be read without stepping a frame.
TEST_F(GameObjectBridgeTest, AnObjectWithAnIdSaysStartAndDestroy) {
  struct Case {
    nlohmann::json id;
    std::string afterCreate;
    std::string afterDestroy;
  };
  const Case cases[] = {
      {12, "string:12 Start", "string:12 Start;string:12 Destroy"},
      {0, "string:0 Start", "string:0 Start;string:0 Destroy"},
      {-1, "", ""},
      {nullptr, "", ""},  // no id in the template: -1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id.dump());
    Run("calls = {}");
    kelvo::GameObject* card = kelvo::Instantiate(Node(c.id));
    ASSERT_NE(card, nullptr);
    ASSERT_NE(card->GetComponent<LuaGameObjectBridge>(), nullptr);
    EXPECT_EQ(Calls(), c.afterCreate);
    kelvo::Object::DestroyImmediate(card);
    EXPECT_EQ(Calls(), c.afterDestroy);
  }
}

// An inactive object is made silently; Start waits for SetActive(true), and by then the bridge
// holds the host as its luaModule.
TEST_F(GameObjectBridgeTest, AnInactiveObjectSaysStartWhenItFirstBecomesActive) {
  nlohmann::json node = Node(5);
  node["active"] = false;
  kelvo::GameObject* card = kelvo::Instantiate(node);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(Calls(), "");
  card->SetActive(true);
  EXPECT_EQ(Calls(), "string:5 Start");
  EXPECT_EQ(card->GetComponent<LuaGameObjectBridge>()->luaModule, host.get());
}

TEST_F(GameObjectBridgeTest, AClonedObjectKeepsItsId) {
  kelvo::GameObject* card = kelvo::Instantiate(Node(7));
  ASSERT_NE(card, nullptr);
  kelvo::GameObject* copy = kelvo::Instantiate(card);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->GetComponent<LuaGameObjectBridge>(), nullptr);
  EXPECT_EQ(copy->GetComponent<LuaGameObjectBridge>()->LuaObjectID, 7);
  // Original and clone share the id 7, so the scripts hear the same Start twice and cannot tell
  // the two apart by id.
  EXPECT_EQ(Calls(), "string:7 Start;string:7 Start");
}

// A script can listen on the bridge's list itself; the host's forwarder
// stays on it.
TEST_F(GameObjectBridgeTest, ScriptsCanJoinTheNotifyList) {
  // Assigning from Lua adds a listener and does not replace the list, as Calls() below still gets
  // both notifications.
  Run("seen = {}; LuaGameObjectBridge.gameobjectNotify = function(id, what) seen[#seen + 1] = id .. '/' .. what end");
  kelvo::Object::DestroyImmediate(kelvo::Instantiate(Node(3)));
  Run("seenText = table.concat(seen, ';')");
  EXPECT_EQ(Global("seenText"), "3/Start;3/Destroy");
  EXPECT_EQ(Calls(), "string:3 Start;string:3 Destroy");
}

TEST_F(GameObjectBridgeTest, AScriptErrorIsLoggedAndTheObjectStillLives) {
  // Replaces the listener after the host has started. The error it raises must end in the log and
  // not travel out through Instantiate.
  Run("function LuaAPI.KelvoGameObjectNotify(id, what) error('bridge listener fault') end");
  kelvo::GameObject* card = kelvo::Instantiate(Node(9));
  ASSERT_NE(card, nullptr);
  EXPECT_TRUE(log.Contains("bridge listener fault"));
  EXPECT_TRUE(card->activeInHierarchy());
}

TEST_F(GameObjectBridgeTest, NothingReachesTheScriptsAfterTheHostIsReleased) {
  // The object is made before the release and destroyed after it, so its bridge outlives the host.
  kelvo::GameObject* card = kelvo::Instantiate(Node(4));
  ASSERT_NE(card, nullptr);
  host->OnRelease();
  host.reset();
  EXPECT_TRUE(LuaGameObjectBridge::gameobjectNotify.empty()) << "the host's forwarder is still hooked";
  kelvo::Object::DestroyImmediate(card);  // must not touch the closed VM
  EXPECT_EQ(LuaFramework::LuaModule::Instance(), nullptr);
}

}  // namespace
