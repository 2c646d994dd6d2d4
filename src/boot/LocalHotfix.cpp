/*
 * Builds the info address from its pieces and derives a folder name from the engine's data path.
 */
#include "boot/LocalHotfix.h"

#include "engine/app/application.h"

std::string LocalHotfix::HotUpdateInfoUrl(const std::string& protocol, const std::string& host,
                                          const std::string& path, const std::string& infoFile) {
  return protocol + "://" + host + "/" + path + "/" + ProjectName + "/" + infoFile;
}

std::string LocalHotfix::projectName() {
  std::string folder = kelvo::Application::dataPath();
  // The search resumes at the cut, where the following text has moved up. "/work/Game/Assets"
  // becomes "/work/Game", which yields "Game".
  for (std::size_t at = folder.find("/Assets"); at != std::string::npos; at = folder.find("/Assets", at)) {
    folder.erase(at, 7);
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const std::size_t slash = folder.rfind('/');
  return slash == std::string::npos ? folder : folder.substr(slash + 1);
}
