#pragma once
// The records of the current run: the install package's channel record and
// the hot-update info fetched by the update state.

#include <memory>
#include <optional>
#include <string>

class HotUpdateData;

// The channel record of the install package (built-in resource "Data/Channel").
struct LocalChannelData {
  std::string ChannelID;  // distribution channel number, e.g. "2001"
  std::string Version;    // app version, dotted decimal numbers
  std::string Branch;     // may be empty
  int Svn = 0;            // data revision
  float LuaVersion = 0;
  int LuaSvnVersion = 0;
  int ModuleCtl = 0;  // non-zero = "Standard" edition, zero = "Pro"
  std::string AppName;

  std::string ToString() const;
  // Parses the record's JSON (keys are the field names; missing keys keep
  // their defaults). Throws on text that is not such an object.
  static LocalChannelData FromJson(const std::string& text);
};

class AppData {
 public:
  // The channel record, loaded on first use. Null when loading failed (a
  // fatal dialog, a crash report and an error line were made then); the next
  // use tries again. Once the record is in (loaded or set), the regional
  // server choice is fixed (RoderConst::FirstUse).
  static const LocalChannelData* ChannelData();
  static void SetChannelData(std::optional<LocalChannelData> data);

  // Null until the update state fetched it.
  static inline std::shared_ptr<::HotUpdateData> HotUpdateData;

  static constexpr const char* ChannelResourcePath = "Data/Channel";
};
