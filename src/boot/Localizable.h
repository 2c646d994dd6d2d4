#pragma once
// The words the boot shows before the scripts run: texts of the player's
// language table, and fixed English texts for what must read even when the
// tables are not there yet. Class-wide, main thread; table texts are looked
// up at every read, so a change of the player's language shows at once.

#include <cstdint>
#include <string>

class Localizable {
 public:
  // From the language tables ("" while a table or key is missing).
  static std::string GoDownLoad() { return Table("GoDownLoad"); }
  static std::string ExitGame() { return Table("ExitGame"); }
  static std::string Update() { return Table("Update"); }
  static std::string Retry() { return Table("Retry"); }
  static std::string NewVersionApp() { return Table("NewVersionApp"); }
  static std::string Skip() { return Table("Skip"); }
  static std::string NetWorkError() { return Table("NetWorkError"); }
  static std::string UpgradeError() { return Table("UpgradeError"); }
  static std::string DownLoadTips() { return Table("DownLoadTips"); }
  static std::string UseFlow() { return Table("UseFlow"); }
  static std::string PCConnectAdministrator() { return Table("Cancel"); }

  // The caption of a boot state: "CheckingVersion", "Updating", "Loading";
  // "" for any other value.
  static std::string GetGameStateStr(std::uint32_t type);
  // "<CheckingVersion text> (<step>/11)": a step of the version check.
  static std::string GetVersionCheckStr(int step);
  // "<Updating text> (<step>/1)": the download.
  static std::string GetUpdateCheckStr(int step);
  // The "UpgradeTips" text with `size` (megabytes, "0.00") in place of {0}.
  static std::string GetHotUpgradeTips(const std::string& size);

  // Fixed English texts.
  static constexpr const char* Confirm() { return "Confirm"; }
  static constexpr const char* Cancel() { return "Cancel"; }
  static constexpr const char* VFileNotFound() { return "Version file not found"; }
  static constexpr const char* InitFaild() { return "Failed initialization! Code:"; }
  static constexpr const char* SpaceNoEnough() { return "Device space insufficient!"; }
  static constexpr const char* DecompressFileError() { return "File Error!"; }
  static constexpr const char* NetworkDetection() { return "Network Detection"; }
  static constexpr const char* NetworkReachable() { return "Network reachable"; }
  static constexpr const char* ServerReachable() { return "Server reachable"; }
  static constexpr const char* GoogleReachable() { return "Google reachable"; }
  static constexpr const char* Suc() { return "suc"; }
  static constexpr const char* Faild() { return "faild"; }
  static constexpr const char* NoNetWorkTips() { return "Tips:Make sure the network is valid before trying again."; }
  static constexpr const char* NoNetWorkPermissionTips() {
    return "Tips:Make sure that Network Permissions is turned on or Switch Network Retry.";
  }
  static constexpr const char* WaitingTips() { return "waiting..."; }

 private:
  static std::string Table(const char* key);
};
