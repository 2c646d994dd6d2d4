#pragma once
// The local-hotfix developer mode: boot against a developer's own content
// address (the project's folder on a local content server), with the engine
// log and the error window on. Off in every build unless a developer turns
// it on. Main thread.

#include <string>

class LocalHotfix {
 public:
  static inline bool isLocalHotfix = false;
  // Developer setting: the project folder on the local content server.
  static inline std::string ProjectName;

  // "<protocol>://<host>/<path>/<ProjectName>/<infoFile>": the info address
  // in this mode, from the app's built-in address pieces.
  static std::string HotUpdateInfoUrl(const std::string& protocol, const std::string& host, const std::string& path,
                                      const std::string& infoFile);
  // The development project's folder name: the engine's project data folder
  // with "/Assets" removed, from after its last "/".
  static std::string projectName();
};
