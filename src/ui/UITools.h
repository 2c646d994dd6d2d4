#pragma once
// UITools: class-wide helpers the scripts use on scene objects and widgets:
// lookup by slash-separated child paths, re-parenting and cloning, transform
// setters, layers, widget depth, size and alpha of whole trees, panel depths
// and render-queue modes, and the grey and dark colour states of a screen.
//
// Most operations take a generic object (a GameObject or any component on
// one) and first resolve it to its GameObject. A missing object makes an
// operation do nothing or return null, with a log line where a caller would
// want to know. Main thread only, like all scene work; nothing is owned.

#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "base/Logger.h"
#include "engine/core/game_object.h"
#include "engine/math/color.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"

namespace kelvo {
class ParticleSystem;
class TrackEntry;
}  // namespace kelvo

namespace kelvo::gui {
class UIPanel;
}
struct EvtData;

class UITools {
 public:
  // --- lookup and paths -----------------------------------------------------
  // `fromRoot` for an empty path; otherwise each "/"-separated part is looked
  // up among the direct children of the object reached so far. The first
  // missing part ends the walk with an error line and null.
  static kelvo::GameObject* GetGameObject(const std::string& cascadePath, kelvo::Object* fromRoot);
  // The same walk (an empty path names a child called ""), then the node's
  // component T; null with an error line when the node or the component is
  // missing.
  template <class T>
  static T* GetUIComponent(const std::string& cascadePath, kelvo::Object* fromRoot);
  // The first direct child, in child order, named exactly `name`.
  static kelvo::GameObject* GetChildObject(const std::string& name, kelvo::Object* widget);
  // The GameObject of a component, the object itself, or null.
  static kelvo::GameObject* GetGameObject(kelvo::Object* obj);
  // Names from the top down to `obj` joined by "/". The walk up stops below
  // the UI root (the object carrying UIRoot) or the GUI camera object (the
  // one carrying UICamera), which never appear; a top object without parent
  // does. `includeUIRoot` changes nothing (scripts pass either).
  static std::string GetGameObjectPath(kelvo::Object* obj, bool includeUIRoot);

  // --- hierarchy and naming -------------------------------------------------
  // SetParentNoReset, then local position zero, no rotation, scale one.
  static kelvo::GameObject* SetParent(kelvo::Object* parentObj, kelvo::Object* subObj);
  // Under the parent without keeping the world placement; the child object
  // (not its descendants) takes the parent's layer.
  static kelvo::GameObject* SetParentNoReset(kelvo::Object* parentObj, kelvo::Object* subObj);
  // A copy of the source tree named `name`, active; under `rootObj` (when it
  // resolves) at local position zero and scale one, rotation as copied.
  static kelvo::GameObject* CloneGameObject(kelvo::Object* srcObj, kelvo::Object* rootObj, const std::string& name);
  // Only a GameObject is renamed; anything else logs a warning.
  static void SetGameObjectName(kelvo::Object* obj, const std::string& name);
  // Activates or deactivates the object; the widgets below refill.
  static void ShowHide(kelvo::Object* obj, bool state);
  // A behaviour (colliders included) gets enabled = value; anything else
  // logs a warning.
  static void SetComponentEnable(kelvo::Object* obj, bool value);
  // The object and every descendant, active or not, get the layer.
  static void SetGameObjectLayer(kelvo::Object* obj, const std::string& layer);
  static void SetGameObjectLayer(kelvo::Object* obj, int layer);

  // --- transform setters (the object's own transform) -----------------------
  static void SetPosition2(kelvo::Object* obj, float x, float y);
  static void SetPosition(kelvo::Object* obj, const kelvo::Vector3& pos);
  static void SetPositionByObject(kelvo::Object* obj, kelvo::Object* to);
  static void SetLocalPosition2(kelvo::Object* obj, float x, float y);
  static void SetLocalPosition(kelvo::Object* obj, const kelvo::Vector3& pos);
  static void SetLocalPositionByObject(kelvo::Object* obj, kelvo::Object* to);
  static void SetScale2(kelvo::Object* obj, float x, float y);
  static void SetScale(kelvo::Object* obj, const kelvo::Vector3& scale);
  static void SetScaleByObject(kelvo::Object* obj, kelvo::Object* to);
  // Local rotation from Euler angles in degrees.
  static void SetRotation3(kelvo::Object* obj, float x, float y, float z);
  // Local rotation from a quaternion.
  static void SetRotation(kelvo::Object* obj, const kelvo::Quaternion& euler);

  // --- widgets and panels ---------------------------------------------------
  // Every widget on and under the object (inactive ones too) gets `alpha`.
  static void SetAlphaVal(kelvo::Object* root, float alpha);
  static void SetWidgetDepth(kelvo::Object* obj, int depth);
  // Adds `value` to the depth of every widget on and under the object.
  static void AddNGUIDepth(kelvo::Object* obj, int value);
  // Every widget on the object itself gets the size.
  static void SetUIWidgetSize(kelvo::Object* obj, int width, int height);
  // 0 none, 1 horizontal, 2 vertical, 3 both.
  static void NGUISetFlip(kelvo::Object* obj, int flip);
  // Every panel of the subtree, depth first, parent first; inactive included.
  static std::vector<kelvo::gui::UIPanel*> GetPanelList(kelvo::Object* go);
  // Adds `depth` to every panel's depth; the largest resulting depth, not
  // below 0.
  static int ChangePanelDepth(kelvo::Object* go, int depth);
  // Mode 1 or 2 as given, anything else 0 (automatic); every panel gets it;
  // returns the mode.
  static int ChangePanelRenderQueue(kelvo::Object* go, int renderQueue);

  // --- colour states of a whole screen (every widget under root) ------------
  // Labels lose outline/shadow and gradient and take the grey level of their
  // colour; every other widget draws with the grey shader.
  static void SetRootGrey(kelvo::Object* root);
  // Widgets other than labels leave the grey shader and turn white.
  static void SetRootNorFromGrey(kelvo::Object* root);
  // Colours times 0.6; labels hide their effect and gradient.
  static void SetRootDark(kelvo::Object* root);
  // Undoes SetRootDark: colours divided by 0.6 (at most 1); labels show their
  // effect and gradient.
  static void SetRootNormal(kelvo::Object* root);
  // A one-second colour tween of the root's widget to 0.6 grey, or back to
  // white.
  static void SetRootDarkFixed(kelvo::Object* root);
  static void SetRootNorFixed(kelvo::Object* root);

  static constexpr float kDarkFactor = 0.6f;

  // --- script event registrations (UIEventHandle) ----------------------------
  // With a non-empty path the object is looked up under `root` first; a miss
  // is a warning and 0.
  static int AddEvtArg(kelvo::Object* root, const std::string& path, const std::string& id, const std::string& evtStr);
  // Registers the event `evtStr` of the object and returns its event id;
  // `id` is the script's own label (only used in the repeat warning). A
  // name without a source still gets an id that never fires.
  static int AddEvtArg(kelvo::Object* go, const std::string& id, const std::string& evtStr);
  static void DelEvtArg(int id);
  // Removes every live registration on the object.
  static void DelGameEvtArg(kelvo::Object* go);
  // Event id → registration.
  static std::map<int, EvtData>& UIEventHandleMap();
  // --- skeletal animation, particles, counting labels (UIToolsAnim.cpp) ---
  // The skeleton animation component on the object; without one nothing
  // happens and null / "" / 0 is returned.
  static std::shared_ptr<kelvo::TrackEntry> PlaySpineAnim(kelvo::Object* obj, int trackIndex,
                                                          const std::string& animationName, bool loop);
  static std::shared_ptr<kelvo::TrackEntry> AddSpineAnim(kelvo::Object* obj, int trackIndex,
                                                         const std::string& animName, bool loop, float delay);
  static void StopSpineAnim(kelvo::Object* obj, int trackIndex, float mixDuration);
  // The entry's end time in seconds (0 without an entry).
  static float SpineAnimTime(const std::shared_ptr<kelvo::TrackEntry>& entry);
  static std::string GetSpineAnimName(kelvo::Object* obj);
  static void SetParticleStartColor(kelvo::ParticleSystem* ps, const kelvo::Color& color);
  // The object's counting label (added when missing, or when the one there
  // has finished and is going away this frame) counts to num over time s.
  static void NumLabelChange(kelvo::Object* obj, int num, float time);

 private:
  // The object at the end of the path walk, or null after the error line.
  static kelvo::GameObject* Walk(const std::string& cascadePath, kelvo::GameObject* from);
  template <class T>
  static std::string TypeName();
};

template <class T>
std::string UITools::TypeName() {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status),
                                                   std::free);
  std::string name = status == 0 && demangled ? demangled.get() : typeid(T).name();
  const std::size_t colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

template <class T>
T* UITools::GetUIComponent(const std::string& cascadePath, kelvo::Object* fromRoot) {
  kelvo::GameObject* root = GetGameObject(fromRoot);
  if (root == nullptr) {
    Logger::Error("Cascade Name  \"" + cascadePath + "\"  is  an  invalid node path.");
    return nullptr;
  }
  // Unlike GetGameObject, an empty path is a child named "".
  kelvo::GameObject* node = cascadePath.empty() ? GetChildObject(cascadePath, root) : Walk(cascadePath, root);
  if (node == nullptr) {
    if (cascadePath.empty()) Logger::Error("Cascade Name  \"" + cascadePath + "\"  is  an  invalid node path.");
    return nullptr;
  }
  T* component = node->GetComponent<T>();
  if (component == nullptr) {
    Logger::Error("Component " + TypeName<T>() + " doesn't  found in GameObject  \"" + node->name() + "\"");
  }
  return component;
}
