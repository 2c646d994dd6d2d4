#pragma once
// IMO: the class-wide access point to the UI's fixed objects. The UI root is
// made from the template "UI/UIRoot" on first use; the cameras inside it are
// found by name ("UICamera", "ChildCamera", "EFCamera", "3DCamera") and
// cached while their objects live. A name that is not in the scene gives
// null and is searched again on the next access.
//
// Main thread only. The scene owns every object; IMO keeps weak handles.
// The application root object comes from a lookup the core installs, since
// the UI must not include the core.

#include <functional>
#include <string>

#include "engine/core/game_object.h"

class PanelManager;
namespace Marlo {
class ResourceManager;
}

class IMO {
 public:
  // The UI root instance; throws std::runtime_error when "UI/UIRoot" does
  // not load (logged).
  static kelvo::GameObject* UIRoot();
  static kelvo::GameObject* guiCamera();
  static kelvo::GameObject* ChildCamera();
  static kelvo::GameObject* EFCamera();
  static kelvo::GameObject* SceneCamera();
  // Scripts may replace the scene camera.
  static void setSceneCamera(kelvo::GameObject* camera);
  // The UI root's pixel-size adjustment (design pixels per screen pixel);
  // 1 when the root carries no UIRoot component.
  static float pixelSize();
  static PanelManager* panelManager();
  static Marlo::ResourceManager* ResourcesManager();
  // The object carrying the application root component; null when none is
  // installed or it is gone.
  static kelvo::GameObject* GlobalGenerateGameObject();
  static void SetGlobalObjectLookup(std::function<kelvo::GameObject*()> lookup);

  // Drops the root and UI-camera caches and the panel registry, then
  // releases the resource manager. Registered panel objects stay.
  static void OnRelease();
  // Forgets every cache and the application-root lookup (tests).
  static void Reset();

 private:
  static kelvo::GameObject* CachedCamera(kelvo::Handle<kelvo::GameObject>& cache, const char* name);
};
