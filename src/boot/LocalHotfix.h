#pragma once
// The local-hotfix developer mode: boot against a developer's own content
// address (the project's folder on a local content server), with the engine
// log and the error window on. Off in every build unless a developer turns
// it on. Main thread.

#include <string>

class LocalHotfix {
 public:
  static inline bool isLocalHotfix = false;
  // Developer setting: the project folder on the local content server;
  // empty means the derived project name (projectName()).
  static inline std::string ProjectName;

  // "<base>/<project>/<infoFile>", the base being the developer setting
  // "<protocol>://<host>/<path>": the info address in this mode. Empty, with
  // an error line, when the project name (set or derived) is empty.
  static std::string HotUpdateInfoUrl(const std::string& baseUrl, const std::string& infoFile);
  // The development project's folder name: the engine's project data folder
  // with "/Assets" removed, from after its last "/".
  static std::string projectName();
};
