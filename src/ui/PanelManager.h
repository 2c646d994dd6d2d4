#pragma once
// PanelManager: the registry of open panels (screens and dialogs), keyed by
// template path. A full-screen panel (a scene) never leaves the screen
// empty: closing the last open scene panel waits until the next scene panel
// is registered, and is destroyed then.
//
// One instance, made on first use and dropped by OnRelease (the panel
// objects themselves stay). Main thread only; the scene owns the panels and
// the registry holds weak handles.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"

struct PanelVo {
  std::string id;  // the template path
  kelvo::Handle<kelvo::GameObject> panelGo;
  bool isScene = false;
};

class PanelManager {
 public:
  static PanelManager* getInstance();
  // Drops the instance; the next access makes a new, empty one.
  static void OnRelease();

  // The registered panel of `prefabPath` re-activated, or a new instance of
  // that template named `prefabName` under Parent at local position zero and
  // scale one. Re-opening a closed scene panel that waits takes it off the
  // waiting list. Throws std::runtime_error when the template does not load;
  // nothing is registered then.
  kelvo::GameObject* CreatePanel(const std::string& prefabPath, const std::string& prefabName, bool isScene);
  // Closes a panel: a dialog at once; a scene at once when another scene
  // panel is registered, else when the next one is.
  void OnDestroy(const std::string& prefabPath);
  // Accepted for scripts; does nothing.
  void OnRequestResource(const std::string& type, const std::string& bundle, const std::string& text);

  // The object panels are placed under: the UI root.
  kelvo::GameObject* Parent();
  bool IsRegistered(const std::string& prefabPath) const { return panelDic.contains(prefabPath); }
  const std::vector<PanelVo>& waitingPanels() const { return waitDestroyPanel; }

 private:
  void AddPanel(const std::string& prefabPath, kelvo::GameObject* panel, bool isScene);
  void DestroywaitPanel();
  void DestroyPanel(const std::string& prefabPath);

  kelvo::Handle<kelvo::GameObject> parent;
  std::map<std::string, PanelVo> panelDic;
  std::vector<PanelVo> waitDestroyPanel;

  static std::unique_ptr<PanelManager> m_pInstance;
};
