// Faults a game meets in its first week on the binding, each a row of a
// table: listener bookkeeping across owners that die and are remade, one
// proxy per engine object, members and statics that reach every class below
// the one that declares them, and look-ups by component type name.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/delegate/multicast.h"
#include "lua_vm.h"
#include "script/bind/BindCore.h"
#include "support/engine_world.h"
#include "toolkit/UICamera.h"
#include "toolkit/UIEventListener.h"

namespace {

using bind_test::LuaVm;
using LuaFramework::bind::Class;
using LuaFramework::bind::ObjectConv;

// A plain (shared, script-made) object with a listener list: the scripts'
// "destroy" is dropping it and letting the collector run.
struct PlainOwner {
  kelvo::Multicast<int> onPing;
};

void RegisterPlainOwner(lua_State* L) {
  Class<PlainOwner>(L, "PlainOwner").Constructor<>().Listener("onPing", &PlainOwner::onPing);
}

// One kind of listener list: how the scripts make and drop its owner, and
// how the test reads the list of the current owner (global `owner`).
struct ListKind {
  const char* name;
  const char* field;    // the listener field on `owner`
  const char* make;     // sets the global `owner`
  const char* destroy;  // lets the current owner go
  std::function<const void*(lua_State*)> list;  // the list behind `owner`, or null
  std::function<std::size_t(const void*)> size;
};

template <class C, class List>
std::function<const void*(lua_State*)> MemberList(List C::*member) {
  return [member](lua_State* L) -> const void* {
    lua_getglobal(L, "owner");
    C* owner = ObjectConv<C>::Pointer(L, -1);
    lua_pop(L, 1);
    return owner == nullptr ? nullptr : &(owner->*member);
  };
}

template <class List>
std::function<std::size_t(const void*)> SizeOf() {
  return [](const void* list) { return list == nullptr ? 0 : static_cast<const List*>(list)->size(); };
}

const std::vector<ListKind>& ListKinds() {
  using kelvo::gui::UIEventListener;
  static const std::vector<ListKind> kinds = {
      {"component list", "onClick",
       "owner = GameObject.New('row'):AddComponent('UIEventListener')",
       "GameObject.DestroyImmediate(owner.gameObject); owner = nil",
       MemberList(&UIEventListener::onClick), SizeOf<kelvo::Multicast<kelvo::GameObject*>>()},
      {"plain object list", "onPing", "owner = PlainOwner.New()",
       "owner = nil; collectgarbage('collect'); collectgarbage('collect')", MemberList(&PlainOwner::onPing),
       SizeOf<kelvo::Multicast<int>>()},
      {"class-wide list", "onClick", "owner = UICamera", "",
       [](lua_State*) -> const void* { return &kelvo::gui::UICamera::onClick(); },
       SizeOf<std::remove_reference_t<decltype(kelvo::gui::UICamera::onClick())>>()},
  };
  return kinds;
}

struct ListenerRow {
  const ListKind* kind;
  bool sameFunction;
  bool ownerRemade;
  std::string Name() const {
    std::string name = std::string(kind->name) + (sameFunction ? "_sameFunction" : "_newClosure") +
                       (ownerRemade ? "_ownerRemade" : "_ownerKept");
    for (char& c : name) {
      if (c == ' ' || c == '-') c = '_';
    }
    return name;
  }
};

std::vector<ListenerRow> ListenerRows() {
  std::vector<ListenerRow> rows;
  for (const ListKind& kind : ListKinds()) {
    for (bool same : {true, false}) {
      for (bool remade : {false, true}) rows.push_back({&kind, same, remade});
    }
  }
  return rows;
}

class ListenerBookkeeping : public testing_support::EngineTest, public ::testing::WithParamInterface<ListenerRow> {};

constexpr int kRounds = 50;

// Each round assigns a handler (one global function, or a new closure) to
// the current owner's list; a remade owner is destroyed and made again
// first. Every owner must listen, with one entry per distinct function;
// the closures of dead owners must be collectable.
TEST_P(ListenerBookkeeping, EveryOwnerListensOnceAndDeadOnesLetGo) {
  const ListenerRow& row = GetParam();
  const ListKind& kind = *row.kind;
  const bool classWide = kind.destroy[0] == '\0';
  auto vm = std::make_unique<LuaVm>();
  RegisterPlainOwner(vm->L());
  ASSERT_EQ(vm->Run("handler = function() end; made = setmetatable({}, {__mode = 'k'})"), "nil");
  const std::string assign = std::string("local f = ") + (row.sameFunction ? "handler" : "function() end") +
                             "; made[f] = true; owner." + kind.field + " = f";
  ASSERT_EQ(vm->Run(kind.make), "nil");
  const std::size_t before = kind.size(kind.list(vm->L()));
  int silentOwners = 0;
  int wrongSizes = 0;
  for (int round = 1; round <= kRounds; ++round) {
    if (row.ownerRemade && round > 1) {
      if (classWide) {
        vm = std::make_unique<LuaVm>();  // the class-wide list outlives the VM that filled it
        ASSERT_EQ(vm->Run("handler = function() end; made = setmetatable({}, {__mode = 'k'})"), "nil");
      } else {
        ASSERT_EQ(vm->Run(kind.destroy), "nil");
      }
      ASSERT_EQ(vm->Run(kind.make), "nil");
    }
    ASSERT_EQ(vm->Run(assign), "nil");
    if (vm->Run(std::string("return owner.") + kind.field) != "true") ++silentOwners;
    const std::size_t expected = before + (row.ownerRemade || row.sameFunction ? 1 : round);
    if (kind.size(kind.list(vm->L())) != expected) ++wrongSizes;
  }
  EXPECT_EQ(silentOwners, 0) << "owners that did not get their listener";
  EXPECT_EQ(wrongSizes, 0) << "rounds whose list did not hold one entry per distinct function";

  if (row.ownerRemade && !classWide) {
    ASSERT_EQ(vm->Run(kind.destroy), "nil");
    StepFrames(1);
    EXPECT_EQ(vm->Run("collectgarbage('collect'); collectgarbage('collect');"
                      "local n = 0; for f in pairs(made) do if f ~= handler then n = n + 1 end end; return n"),
              "0")
        << "closures still reachable after their owners died";
  }
  if (classWide) {
    vm.reset();
    EXPECT_EQ(kind.size(kind.list(nullptr)), before) << "closing the VM takes its functions off";
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, ListenerBookkeeping, ::testing::ValuesIn(ListenerRows()),
                         [](const auto& info) { return info.param.Name(); });

TEST_F(ListenerBookkeeping, AListenerOnARemadeOwnerIsCalled) {
  LuaVm vm;
  ASSERT_EQ(vm.Run("hits = 0; handler = function(go) hits = hits + 1 end;"
                   "for i = 1, 20 do"
                   "  local go = GameObject.New('row' .. i); UIEventListener.Get(go).onClick = handler;"
                   "  if last then GameObject.DestroyImmediate(last) end; last = go "
                   "end"),
            "nil");
  kelvo::GameObject* row = kelvo::GameObject::Find("row20");
  ASSERT_NE(row, nullptr);
  row->GetComponent<kelvo::gui::UIEventListener>()->onClick(row);
  EXPECT_EQ(vm.Run("return hits"), "1");
}

// --- one table of script checks -------------------------------------------

struct ScriptRow {
  const char* name;
  const char* code;
  const char* expected;
};

class SurfaceScripts : public testing_support::EngineTest, public ::testing::WithParamInterface<ScriptRow> {};

TEST_P(SurfaceScripts, Run) {
  LuaVm vm;
  const ScriptRow& row = GetParam();
  EXPECT_EQ(vm.Run(row.code), row.expected) << row.code;
}

const ScriptRow kScriptRows[] = {
    // One proxy per engine object.
    {"an object read twice is the same key", "local go = GameObject.New('a'); local t = {}; t[go] = 1;"
     "return t[go.transform.gameObject]",
     "1"},
    {"an object read twice is rawequal", "local go = GameObject.New('a'); return rawequal(go, go.transform.gameObject)",
     "true"},
    {"a component read twice is rawequal",
     "local go = GameObject.New('a'); local l = go:AddComponent('UILabel');"
     "return rawequal(l, go:GetComponent('UILabel')) and rawequal(l.transform, go.transform)",
     "true"},
    // 200000 reads; the compiler's traces count as heap too, so the loop is
    // interpreted. A few bytes of one-off bookkeeping may show; one proxy
    // per read would be megabytes.
    {"reads allocate nothing after the first",
     "local go = GameObject.New('a'); local w = go:AddComponent('UIWidget');"
     "local function reads() local x; for i = 1, 100000 do x = go.transform; x = w.gameObject end; return x end;"
     "jit.off(); reads(); collectgarbage('collect'); collectgarbage('stop'); local before = collectgarbage('count');"
     "reads(); local grown = collectgarbage('count') - before; collectgarbage('restart'); jit.on(); return grown < 1",
     "true"},
    {"a destroyed object keeps its proxy and says so",
     "local go = GameObject.New('a'); local t = go.transform; GameObject.DestroyImmediate(go);"
     "return tostring(t)",
     "Transform (destroyed)"},
    // Statics and members through the parent chain.
    {"GameObject.DestroyImmediate", "local go = GameObject.New('a'); GameObject.DestroyImmediate(go);"
     "return tostring(go)",
     "GameObject (destroyed)"},
    {"Component.Destroy", "return type(Component.Destroy)", "function"},
    {"UIWidget.Destroy", "return type(UIWidget.Destroy) .. ' ' .. type(UIWidget.DontDestroyOnLoad)",
     "function function"},
    {"UISlider.current", "return tostring(UISlider.current)", "nil"},
    {"TweenAlpha.current", "return tostring(TweenAlpha.current)", "nil"},
    {"MicrophoneManager.VBR", "local before = MicrophoneManager.VBR; MicrophoneManager.VBR = not before;"
     "local flipped = VoiceControllerBase.VBR ~= before; MicrophoneManager.VBR = before; return flipped",
     "true"},
    {"a read-only static of a parent refuses through the child",
     "UISlider.current = nil", "error: test:1: property UIProgressBar.current is read-only"},
    {"an object method of a grandparent", "local go = GameObject.New('a'); local l = go:AddComponent('UILabel');"
     "return l:GetInstanceID() == go.transform:GetComponent('UILabel'):GetInstanceID()",
     "true"},
    {"a static reachable from an object", "local go = GameObject.New('a'); return type(go.Find)", "function"},
    // One registry of component types by name.
    {"GetComponent of the script host's bridge",
     "local go = GameObject.New('a'); local b = go:AddComponent('LuaGameObjectBridge');"
     "return rawequal(b, go:GetComponent('LuaGameObjectBridge'))",
     "true"},
    {"GetComponent of an audio source", "local go = GameObject.New('a'); go:AddComponent('AudioSource');"
     "return tostring(go:GetComponent('AudioSource') ~= nil)",
     "true"},
    {"GetComponent by a base class name", "local go = GameObject.New('a'); go:AddComponent('UISprite');"
     "return tostring(go:GetComponent('UIWidget')):match('%((.-)%)')",
     "UISprite"},
    {"a class that is not a component", "local go = GameObject.New('a'); return go:GetComponent('Vector3')",
     "error: GameObject.GetComponent: no component type named 'Vector3'"},
    {"an abstract component is found but not made", "local go = GameObject.New('a'); go:AddComponent('Behaviour')",
     "error: test:1: GameObject.AddComponent: no component type named 'Behaviour' can be added"},
    // Classes, members and `New`s the scripts reach.
    {"InputManager.Instance", "return InputManager.Instance == InputManager.Instance() and"
     " tostring(InputManager.New()) == tostring(InputManager.Instance)",
     "true"},
    {"InputManager without an input module does nothing", "InputManager.Instance:RegisterKey('space', 'cb1')", "nil"},
    {"named parameters in the error", "InputManager.Instance:RegisterKey('space')",
     "error: test:1: invalid arguments to method: InputManager.RegisterKey; expected (key: string, luaEvtID: string)"},
    {"SceneUtils.LoadScene", "return type(SceneUtils.LoadScene)", "function"},
    {"NativeEventConst", "return NativeEventConst.EVENT_ID_KEY .. ' ' .. NativeEventConst.FB_LOGIN .. ' ' .."
     " NativeEventConst.ADJUST_RECEIVE_Link",
     "Method OnFBLogin onAdJustDeepLink"},
    {"LuaGameObjectBridge.luaModule without a host",
     "return tostring(GameObject.New('a'):AddComponent('LuaGameObjectBridge').luaModule)", "nil"},
    {"MultiLanguageUtil.ChangeGameObjectLanuage", "return type(MultiLanguageUtil.ChangeGameObjectLanuage)", "function"},
    {"VantorHttpClient.request", "local r = WebRequest.Get('http://127.0.0.1:9/'); r:SetRequestHeader('A', 'b');"
     "return type(Marlo.Net.VantorHttpClient.getInstance().request) .. ' ' .. r.method .. ' ' .. r.url",
     "function GET http://127.0.0.1:9/"},
    {"callback types give the function back",
     "local f = function() end; return rawequal(VantorDelegates.ObjectDelegate.New(f), f) and"
     " rawequal(Marlo.TCP.TcpEventDelegate.New(f), f) and rawequal(Marlo.Net.HttpEventHandler.New(f), f)",
     "true"},
    {"a callback type refuses what is no function", "VantorDelegates.GameObjectDelegate.New(3)",
     "error: test:1: invalid arguments to method: VantorDelegates.GameObjectDelegate.New; expected (func: function)"},
    {"New of the singleton facades gives the one instance",
     "local T, H, R = Marlo.TCP.TcpClient, Marlo.Net.VantorHttpClient, Marlo.TCP.NetRTT;"
     "return tostring(T.New()) == tostring(T.getInstance()) and tostring(H.New()) == tostring(H.getInstance())"
     " and tostring(R.New()) == tostring(R.Instance)",
     "true"},
    {"New of the static classes", "return type(NetWorkUtils.New().IsConnectedNetwork) .. ' ' .."
     " type(PersistentDataMgr.New().HasKey) .. ' ' .. Marlo.TCP.Packet.New().PacketLength",
     "function function 14"},
    {"AppData.ChannelData is assignable", "local c = LocalChannelData.New(); c.ChannelID = 'demo-7';"
     "AppData.ChannelData = c; local read = AppData.ChannelData.ChannelID; AppData.ChannelData = nil;"
     "return read .. ' ' .. tostring(AppData.ChannelData)",
     "demo-7 nil"},
    {"a sprite's language members", "local s = GameObject.New('a'):AddComponent('UISprite'); s.isMulitLanguage = true;"
     "s:InitLanguageList(); return tostring(s.isMulitLanguage) .. ' ' .. #s.mulitLanguageList .. ' ' .. #s.commonSupLang",
     "true 0 0"},
    {"a widget's average-area members", "local w = GameObject.New('a'):AddComponent('UIWidget');"
     "w.autoResizeAverageArea = true; w:ResizeTableAverageArea(); return tostring(w.autoResizeAverageArea)",
     "true"},
    {"an animation component and its states", "local a = GameObject.New('a'):AddComponent('Animation');"
     "return a.clipCount .. ' ' .. tostring(a:GetState('idle')) .. ' ' .. tostring(a.isPlaying) .. ' ' .. WrapMode.Loop",
     "0 nil false 2"},
    {"Resources.Load of a missing path", "return tostring(Resources.Load('No/Such/Thing'))", "nil"},
    {"a material", "local m = Material.New('Unlit/Transparent Colored'); m.renderQueue = 3100;"
     "return m.shader .. ' ' .. m.renderQueue",
     "Unlit/Transparent Colored 3100"},
    {"the platform enumeration", "return tostring(Application.platform == Platform.LinuxPlayer) .. ' ' .. Platform.Android",
     "true 3"},
    {"the screen orientation follows the size until the game asks for one",
     "local bySize = Screen.height > Screen.width and ScreenOrientation.Portrait or ScreenOrientation.LandscapeLeft;"
     "local before = Screen.orientation; Screen.orientation = ScreenOrientation.PortraitUpsideDown;"
     "return tostring(before == bySize) .. ' ' .. Screen.orientation",
     "true 1"},
    {"a screen orientation outside the enumeration", "Screen.orientation = 42",
     "error: test:1: Screen.orientation: no such value: 42"},
    {"a 2D collider under its own name", "local go = GameObject.New('a'); local c = go:AddComponent('BoxCollider2D');"
     "c.isTrigger = false; return tostring(rawequal(go:GetComponent('BoxCollider2D'), c)) .. ' ' .."
     " tostring(rawequal(go:GetComponent('BoxCollider'), c)) .. ' ' .. tostring(c.isTrigger)",
     "true true false"},
    // Packets.
    {"a capacity past the frame limit is cut to it", "return Marlo.TCP.OutputPacket.New(7, 0, 2^31 - 1).Capacity",
     "65522"},
    {"a body past the frame limit is kept whole for the send to refuse",
     "return Marlo.TCP.OutputPacket.New(7, 0, string.rep('x', 70000), 2^31 - 1).Capacity", "70000"},
    {"a body past the capacity asked for is refused",
     "return select(2, pcall(Marlo.TCP.OutputPacket.New, 7, 0, 'abc', 2)):match('exceeds the capacity') ~= nil",
     "true"},
};

INSTANTIATE_TEST_SUITE_P(Rows, SurfaceScripts, ::testing::ValuesIn(kScriptRows), [](const auto& info) {
  std::string name;
  for (const char* c = info.param.name; *c != '\0'; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
});

}  // namespace
