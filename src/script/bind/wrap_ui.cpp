// The UI as the scripts see it: the language tables (MultiLanguageUtil and
// the parsed label file it hands out), IMO's fixed objects, the panel
// registry and the UITools helpers. Scene objects and components travel as
// weak handles; panels come back as UIPanel handles.

#include <map>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"
#include "res/ResourceManager.h"
#include "script/bind/BindCore.h"
#include "script/bind/Registrations.h"
#include "script/bind/ResourceManagerAccess.h"
#include "script/bind/UIToolsEvents.h"
#include "toolkit/UIPanel.h"
#include "ui/IMO.h"
#include "ui/MultiLanguageUtil.h"
#include "ui/PanelManager.h"
#include "ui/UITools.h"

namespace LuaFramework::bind {

namespace {

// The label file is the cached copy every later lookup answers from, so
// the scripts may read it but not change it.
void RegisterLabelLanguageData(lua_State* L) {
  using D = VantorLabelLanguageData;
  // Each lambda's return type is deduced, so the member is returned by value and not as a
  // reference into the cached object. A read of allLabelData therefore costs a copy of that
  // member, which matters to a script that reads it inside a loop.
  Class<D>(L, "VantorLabelLanguageData")
      .ReadOnly("language", [](const D& self) { return self.language; })
      .ReadOnly("allLabelData", [](const D& self) { return self.allLabelData; });
}

// All the operations are static, so a script can call them on the class itself. The constructor
// only allows it to make an object as well, which brings no further members with it.
void RegisterMultiLanguageUtil(lua_State* L) {
  using kelvo::GameObject;
  using M = MultiLanguageUtil;
  // Scripts find members by these strings, so spellings such as FindLableInfoByPath and
  // ChangeGameObjectLanuage are part of the script interface and must stay as they are even if the
  // C++ names change. The lambdas add no logic: each passes its arguments on in the same order and
  // returns what the C++ function returns.
  Class<M>(L, "MultiLanguageUtil")
      .Constructor<>()
      .Static(
          "FindLableInfoByPath",
          [](const std::string& path, const std::string& language) { return M::FindLableInfoByPath(path, language); },
          {"path", "language"})
      .Static("ReadLanguageLabelInfo",
              [](const std::string& language, bool usedCash) { return M::ReadLanguageLabelInfo(language, usedCash); },
              {"language", "usedCash"})
      .Static("GetCSLocalizableText",
              [](const std::string& language, const std::string& key, bool usedCash) {
                // usedCash is passed on as the script gave it; no default is filled in here.
                return M::GetCSLocalizableText(language, key, usedCash);
              },
              {"language", "key", "usedCash"})
      .Static("GetPlayerLanguageShort", [] { return M::GetPlayerLanguageShort(); })
      .Static("GetSupportLanguage", [] { return M::GetSupportLanguage(); })
      .Static("GetCommonLanguage", [] { return M::GetCommonLanguage(); })
      .Static("GetSystemLanguageShort", [] { return M::GetSystemLanguageShort(); })
      .Static("FindLanguageShort", [] { return M::FindLanguageShort(); })
      .Static("ChangeGameObjectLanuage",
              [](const std::string& path, GameObject* go, const std::string& language) {
                return M::ChangeGameObjectLanuage(path, go, language);
              },
              {"path", "go", "language"});
}

using kelvo::GameObject;
using kelvo::Object;

// What the scripts hold as "the panel manager": every call goes to the
// registry in place at that moment. PanelManager.OnRelease (and
// IMO.OnRelease) drop the registry, so a script's reference to the C++
// instance would outlive it; this one simply reaches the next registry.
struct PanelManagerAccess {
  // The pointer is dereferenced at once, so getInstance has to return an object. The reference is
  // good only until the next OnRelease, which is why the methods below ask for it inside each call
  // and none of them stores it.
  static PanelManager& Current() { return *PanelManager::getInstance(); }
};

// The factory and getInstance both return a fresh, empty PanelManagerAccess. It carries no state,
// so it makes no difference which of them a script uses, how many such objects it holds, or
// whether it got one from IMO.PanelManager.
void RegisterPanelManager(lua_State* L) {
  using A = PanelManagerAccess;
  // OnRelease calls the class function directly and not through Current, so releasing does not
  // first ask getInstance for a registry. The unnamed A& parameter of the methods is unused: the
  // object only gives scripts something to call the method on.
  Class<A>(L, "PanelManager")
      .Factory([] { return A{}; })
      .Static("getInstance", [] { return A{}; })
      .Static("OnRelease", [] { PanelManager::OnRelease(); })
      .Method("CreatePanel",
              [](A&, const std::string& prefabPath, const std::string& prefabName, bool isScene) {
                // The result goes back to the script, unlike OnDestroy and OnRequestResource,
                // which return nothing.
                return A::Current().CreatePanel(prefabPath, prefabName, isScene);
              },
              {"prefabPath", "prefabName", "isScene"})
      .Method("OnDestroy", [](A&, const std::string& prefabPath) { A::Current().OnDestroy(prefabPath); },
              {"prefabPath"})
      .Method("OnRequestResource",
              [](A&, const std::string& type, const std::string& bundle, const std::string& text) {
                A::Current().OnRequestResource(type, bundle, text);
              },
              {"type", "bundle", "text"});
}

// IMO is all class-wide; `New` exists because the scripts may make one, and
// such an object reaches the same statics.
void RegisterIMO(lua_State* L) {
  // _3dCamera and SceneCamera both read IMO::SceneCamera(), but only _3dCamera can be assigned,
  // through setSceneCamera. PanelManager and ResourcesManager return access objects and not the
  // C++ instances, so scripts hold no reference that a release could leave behind. The getters are
  // functions, so each read asks IMO again and no value is captured at registration.
  Class<IMO>(L, "IMO")
      .Constructor<>()
      .Static("OnRelease", [] { IMO::OnRelease(); })
      .StaticProperty(
          "_3dCamera", [] { return IMO::SceneCamera(); }, [](GameObject* camera) { IMO::setSceneCamera(camera); })
      .StaticReadOnly("ResourcesManager",
                      [] {
                        // The return value is dropped on purpose: the call is made for its effect,
                        // and the script receives the access object created on the next line.
                        // Removing the line as unused would let a script hold that object without
                        // this read having started the manager.
                        IMO::ResourcesManager();  // starts the manager as the C++ property does
                        return ResourceManagerAccess{};
                      })
      .StaticReadOnly("PanelManager", [] { return PanelManagerAccess{}; })
      .StaticReadOnly("UIRoot", [] { return IMO::UIRoot(); })
      .StaticReadOnly("pixelSize", [] { return IMO::pixelSize(); })
      .StaticReadOnly("guiCamera", [] { return IMO::guiCamera(); })
      .StaticReadOnly("ChildCamera", [] { return IMO::ChildCamera(); })
      .StaticReadOnly("EFCamera", [] { return IMO::EFCamera(); })
      .StaticReadOnly("SceneCamera", [] { return IMO::SceneCamera(); })
      .StaticReadOnly("GlobalGenerateGameObject", [] { return IMO::GlobalGenerateGameObject(); });
}

// A vector of UIPanel pointers does not convert to a vector of Component pointers, although each
// single pointer does, so the list is rebuilt element by element. Order and length are kept: three
// panels give three components, and an empty list gives an empty one. The pointers are copied, so
// ownership of the panels does not change.
std::vector<kelvo::Component*> AsComponents(const std::vector<kelvo::gui::UIPanel*>& panels) {
  // The iterators are not Component pointers, so the braces select the vector's range constructor
  // and not a list of two elements.
  return {panels.begin(), panels.end()};
}

// Takes the class object by reference, like the other RegisterUITools helpers, so that they all
// add members to the one UITools class that RegisterUITools opens.
void RegisterUIToolsLookup(Class<UITools>& tools) {
  using U = UITools;
  // Two names are registered twice as overloads. The GetGameObject forms differ in argument count,
  // a path with a root or just an object. Both SetGameObjectLayer forms take two arguments, so
  // only the type of the second separates them: a number such as 8 is meant for the int form, a
  // layer name for the string form. Parameters are typed Object, the common base, so that one
  // binding serves both game objects and components.
  tools
      .Static("GetGameObject",
              [](const std::string& cascadePath, Object* fromRoot) { return U::GetGameObject(cascadePath, fromRoot); },
              {"cascadePath", "fromRoot"})
      .Static("GetGameObject", [](Object* obj) { return U::GetGameObject(obj); }, {"obj"})
      .Static("GetChildObject", [](const std::string& name, Object* widget) { return U::GetChildObject(name, widget); },
              {"name", "widget"})
      .Static("GetGameObjectPath",
              [](Object* obj, bool includeUIRoot) { return U::GetGameObjectPath(obj, includeUIRoot); },
              {"obj", "includeUIRoot"})
      .Static("SetParent", [](Object* parentObj, Object* subObj) { return U::SetParent(parentObj, subObj); },
              {"parentObj", "subObj"})
      .Static("SetParentNoReset",
              [](Object* parentObj, Object* subObj) { return U::SetParentNoReset(parentObj, subObj); },
              {"parentObj", "subObj"})
      .Static("CloneGameObject",
              [](Object* srcObj, Object* rootObj, const std::string& name) {
                return U::CloneGameObject(srcObj, rootObj, name);
              },
              {"srcObj", "rootObj", "name"})
      .Static("SetGameObjectName", [](Object* obj, const std::string& name) { U::SetGameObjectName(obj, name); },
              {"obj", "name"})
      .Static("ShowHide", [](Object* obj, bool state) { U::ShowHide(obj, state); }, {"obj", "state"})
      .Static("SetComponentEnable", [](Object* obj, bool value) { U::SetComponentEnable(obj, value); },
              {"obj", "value"})
      .Static("SetGameObjectLayer", [](Object* obj, int layer) { U::SetGameObjectLayer(obj, layer); }, {"obj", "layer"})
      .Static("SetGameObjectLayer", [](Object* obj, const std::string& layer) { U::SetGameObjectLayer(obj, layer); },
              {"obj", "layer"});
}

// Position, local position and scale each come in three forms: loose floats, a Vector3, or another
// object to copy from. The forms have different names, so no overload has to be chosen between
// them.
void RegisterUIToolsTransforms(Class<UITools>& tools) {
  using U = UITools;
  using kelvo::Vector3;
  // The forms ending in 2 pass on x and y only; what becomes of z is decided in UITools. Rotation
  // differs from the rest: SetRotation3 takes three floats, SetRotation takes a Quaternion, and
  // there is no form that copies from an object.
  tools.Static("SetPosition2", [](Object* obj, float x, float y) { U::SetPosition2(obj, x, y); }, {"obj", "x", "y"})
      .Static("SetPosition", [](Object* obj, const Vector3& pos) { U::SetPosition(obj, pos); }, {"obj", "pos"})
      .Static("SetPositionByObject", [](Object* obj, Object* to) { U::SetPositionByObject(obj, to); }, {"obj", "to"})
      .Static("SetLocalPosition2", [](Object* obj, float x, float y) { U::SetLocalPosition2(obj, x, y); },
              {"obj", "x", "y"})
      .Static("SetLocalPosition", [](Object* obj, const Vector3& pos) { U::SetLocalPosition(obj, pos); },
              {"obj", "pos"})
      .Static("SetLocalPositionByObject", [](Object* obj, Object* to) { U::SetLocalPositionByObject(obj, to); },
              {"obj", "to"})
      .Static("SetScale2", [](Object* obj, float x, float y) { U::SetScale2(obj, x, y); }, {"obj", "x", "y"})
      .Static("SetScale", [](Object* obj, const Vector3& scale) { U::SetScale(obj, scale); }, {"obj", "scale"})
      .Static("SetScaleByObject", [](Object* obj, Object* to) { U::SetScaleByObject(obj, to); }, {"obj", "to"})
      .Static("SetRotation3", [](Object* obj, float x, float y, float z) { U::SetRotation3(obj, x, y, z); },
              {"obj", "x", "y", "z"})
      .Static("SetRotation", [](Object* obj, const kelvo::Quaternion& rotation) { U::SetRotation(obj, rotation); },
              {"obj", "rotation"});
}

// Most of these act on the object given and return nothing. GetPanelList, ChangePanelDepth and
// ChangePanelRenderQueue hand a result back to the script.
void RegisterUIToolsWidgets(Class<UITools>& tools) {
  using U = UITools;
  // GetPanelList goes through AsComponents, so the list reaches the binding layer as Component
  // pointers. NGUISetFlip passes flip on as a plain number, without the EnumValue step that the
  // UISprite.flip property uses.
  tools.Static("SetAlphaVal", [](Object* root, float alpha) { U::SetAlphaVal(root, alpha); }, {"root", "alpha"})
      .Static("SetWidgetDepth", [](Object* obj, int depth) { U::SetWidgetDepth(obj, depth); }, {"obj", "depth"})
      .Static("AddNGUIDepth", [](Object* obj, int value) { U::AddNGUIDepth(obj, value); }, {"obj", "value"})
      .Static("SetUIWidgetSize", [](Object* obj, int width, int height) { U::SetUIWidgetSize(obj, width, height); },
              {"obj", "width", "height"})
      .Static("NGUISetFlip", [](Object* obj, int flip) { U::NGUISetFlip(obj, flip); }, {"obj", "flip"})
      .Static("GetPanelList", [](Object* go) { return AsComponents(U::GetPanelList(go)); }, {"go"})
      .Static("ChangePanelDepth", [](Object* go, int depth) { return U::ChangePanelDepth(go, depth); }, {"go", "depth"})
      .Static("ChangePanelRenderQueue",
              [](Object* go, int renderQueue) { return U::ChangePanelRenderQueue(go, renderQueue); },
              {"go", "renderQueue"})
      .Static("SetRootGrey", [](Object* root) { U::SetRootGrey(root); }, {"root"})
      .Static("SetRootNorFromGrey", [](Object* root) { U::SetRootNorFromGrey(root); }, {"root"})
      .Static("SetRootDark", [](Object* root) { U::SetRootDark(root); }, {"root"})
      .Static("SetRootNormal", [](Object* root) { U::SetRootNormal(root); }, {"root"})
      .Static("SetRootDarkFixed", [](Object* root) { U::SetRootDarkFixed(root); }, {"root"})
      .Static("SetRootNorFixed", [](Object* root) { U::SetRootNorFixed(root); }, {"root"});
}

// The members of UITools are spread over several functions and files, so the class is opened once
// here and lent to each of them in turn.
void RegisterUITools(lua_State* L) {
  // This has to be a named variable, because the helpers take a non-const reference, which cannot
  // bind to a temporary.
  Class<UITools> tools(L, "UITools");
  tools.Constructor<>();
  RegisterUIToolsLookup(tools);
  RegisterUIToolsTransforms(tools);
  // Defined in wrap_uihelpers.cpp, outside its unnamed namespace so that it can be called from
  // here.
  AddUIToolsEventMembers(tools);
  RegisterUIToolsWidgets(tools);
  RegisterUIToolsAnim(tools);  // wrap_anim.cpp
}

}  // namespace

// Types that other classes hand out are registered ahead of them: the label data before
// MultiLanguageUtil, and the panel manager before IMO, whose PanelManager property returns one.
// Keep that order when adding a class.
void RegisterUiClasses(lua_State* L) {
  RegisterLabelLanguageData(L);
  RegisterMultiLanguageUtil(L);
  RegisterPanelManager(L);
  RegisterIMO(L);
  RegisterUITools(L);
}

}  // namespace LuaFramework::bind
