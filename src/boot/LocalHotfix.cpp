/*
 * Builds the info address for local-hotfix mode from the base address, the project name and the
 * file name, where a set ProjectName goes before the derived one.
 */
#include "boot/LocalHotfix.h"

#include "base/Logger.h"
#include "engine/app/application.h"

std::string LocalHotfix::HotUpdateInfoUrl(const std::string& baseUrl, const std::string& infoFile) {
  const std::string project = ProjectName.empty() ? projectName() : ProjectName;
  if (project.empty()) {
    Logger::Error("LocalHotfix: no project name (the setting is empty and none can be derived); no info address");
    return "";
  }
  std::string base = baseUrl;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/" + project + "/" + infoFile;
}

std::string LocalHotfix::projectName() {
  std::string folder = kelvo::Application::dataPath();
  // "/work/Game/Assets" becomes "/work/Game" and yields "Game". A bare "/" yields an empty name,
  // which HotUpdateInfoUrl answers with an empty address.
  for (std::size_t at = folder.find("/Assets"); at != std::string::npos; at = folder.find("/Assets", at)) {
    folder.erase(at, 7);
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const std::size_t slash = folder.rfind('/');
  return slash == std::string::npos ? folder : folder.substr(slash + 1);
}
