#include "ui/PanelManager.h"

#include <stdexcept>

#include "engine/assets/instantiate.h"
#include "engine/log/log.h"
#include "res/ResourceManager.h"
#include "ui/IMO.h"

std::unique_ptr<PanelManager> PanelManager::m_pInstance;

PanelManager* PanelManager::getInstance() {
  if (!m_pInstance) m_pInstance = std::make_unique<PanelManager>();
  return m_pInstance.get();
}

void PanelManager::OnRelease() { m_pInstance.reset(); }

kelvo::GameObject* PanelManager::Parent() {
  // The root is looked up again once the old one is gone. UIRoot may throw, and CreatePanel passes
  // that on.
  if (!parent.alive()) parent = IMO::UIRoot()->handle<kelvo::GameObject>();
  return parent.get();
}

kelvo::GameObject* PanelManager::CreatePanel(const std::string& prefabPath, const std::string& prefabName,
                                             bool isScene) {
  const auto registered = panelDic.find(prefabPath);
  if (registered != panelDic.end() && registered->second.panelGo.alive()) {
    kelvo::GameObject* panel = registered->second.panelGo.get();
    panel->SetActive(true);
    // Re-opened, a closed scene panel no longer waits to be destroyed.
    std::erase_if(waitDestroyPanel, [&](const PanelVo& entry) { return entry.id == prefabPath; });
    return panel;
  }
  // A registered panel whose object was destroyed elsewhere is made anew; it
  // no longer waits (the new object must not go in its place).
  if (registered != panelDic.end()) {
    panelDic.erase(registered);
    std::erase_if(waitDestroyPanel, [&](const PanelVo& entry) { return entry.id == prefabPath; });
  }

  // The parent first: without a UI root nothing may be left half-made.
  kelvo::Transform* under = Parent()->transform();
  const auto panelTemplate = Marlo::ResourceManager::getInstance()->Load(prefabPath);
  kelvo::GameObject* panel = panelTemplate ? kelvo::Instantiate(*panelTemplate) : nullptr;
  if (panel == nullptr) {
    const std::string message = "PanelManager.CreatePanel: the template " + prefabPath + " does not load";
    kelvo::Log::Error(message);
    throw std::runtime_error(message);
  }
  panel->setName(prefabName);
  kelvo::Transform& placed = *panel->transform();
  placed.SetParent(under, false);
  placed.setLocalPosition({0, 0, 0});
  placed.setLocalScale({1, 1, 1});
  // Components get their activation notices under the new parent.
  panel->SetActive(false);
  panel->SetActive(true);
  AddPanel(prefabPath, panel, isScene);
  return panel;
}

void PanelManager::AddPanel(const std::string& prefabPath, kelvo::GameObject* panel, bool isScene) {
  if (panelDic.contains(prefabPath)) return;
  panelDic.emplace(prefabPath, PanelVo{prefabPath, panel->handle<kelvo::GameObject>(), isScene});
  // Comes after the registration, so the new scene is in place before the old one goes.
  if (isScene) DestroywaitPanel();
}

void PanelManager::DestroywaitPanel() {
  // Taken out first: destroying may not change the list being walked.
  std::vector<PanelVo> waiting;
  waiting.swap(waitDestroyPanel);
  for (const PanelVo& entry : waiting) {
    // Only the object that was closed: a panel opened anew under the same
    // path since then stays.
    const auto registered = panelDic.find(entry.id);
    if (registered != panelDic.end() && registered->second.panelGo == entry.panelGo) DestroyPanel(entry.id);
  }
}

void PanelManager::DestroyPanel(const std::string& prefabPath) {
  const auto registered = panelDic.find(prefabPath);
  // A path that is no longer registered, such as one put on the waiting list twice, is passed
  // over.
  if (registered == panelDic.end()) return;
  kelvo::Object::Destroy(registered->second.panelGo.get());
  panelDic.erase(registered);
}

void PanelManager::OnDestroy(const std::string& prefabPath) {
  const auto registered = panelDic.find(prefabPath);
  if (registered == panelDic.end()) return;
  if (!registered->second.isScene) {
    DestroyPanel(prefabPath);
    return;
  }
  // With scenes A and B registered, closing A destroys it at once; closing B then finds no other
  // and makes it wait.
  for (const auto& [path, entry] : panelDic) {
    if (path != prefabPath && entry.isScene) {
      DestroyPanel(prefabPath);
      // Must leave the loop at once, since DestroyPanel has erased an entry of the map being
      // walked.
      return;
    }
  }
  // The object is neither hidden nor destroyed here and stays on screen until the next scene panel
  // is registered.
  waitDestroyPanel.push_back(registered->second);
}

void PanelManager::OnRequestResource(const std::string&, const std::string&, const std::string&) {}
