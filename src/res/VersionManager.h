#pragma once
// The group download manager, as far as the boot uses it: the download base
// address (SetDownloadURL), the start-up routine Init and its version check.
// The group registry, queue and downloads build on this class later.
//
// The version check asks the base address for the group version data
// ("versions.json") with a deadline (CheckTimeoutMs); a server without such
// data (404) has nothing newer, and a failed or late answer only logs the
// warning: groups are optional content, the boot goes on either way.
// Main thread; routines run on the manager's own scene object.

#include <string>

#include "base/SingletonComponent.h"
#include "engine/routine/routine.h"

class VersionManager : public SingletonComponent<VersionManager> {
 public:
  static constexpr const char* VersionDataFile = "versions.json";
  static constexpr const char* CheckFailedWarning =
      "Failed to update version information, please check the network status and try again.";

  // The asset engine's download base address.
  static void SetDownloadURL(const std::string& downloadURL);
  static const std::string& DownloadBaseURL() { return downloadBaseURL; }
  // The local download folder: persistent data + "/Bundles".
  static std::string GetDownloadURL();

  // Start-up: the channel's app name, the engine set-up, then the version
  // check; the caller waits for it.
  kelvo::Routine Init();
  // Starts the version check on the manager; two overlapping checks run one
  // after the other.
  static kelvo::RoutineHandle UpdateVersionAsync();

  bool isVersionInit = false;
  std::string downloadStatusFile;
  static inline std::string appName;
  static inline bool isChecking = false;
  // Deadline of the version check's request (a setting).
  static inline long CheckTimeoutMs = 10000;
  // Whether the last check got an answer (tests and logs).
  static inline bool lastCheckAnswered = false;

 protected:
  void Initialize() override {}

 private:
  kelvo::Routine VersionCheck();
  static inline std::string downloadBaseURL;
};
