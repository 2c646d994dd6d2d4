#pragma once
// The hot-update info: one JSON object the content server answers for the
// app's channel, with the app versions, the data revisions and the folders
// the updated data is fetched from. Plain data; main thread.

#include <memory>
#include <string>

class HotUpdateData {
 public:
  std::string MinVersion;   // lowest app version that may run
  std::string Version;      // newest app version
  int MinSvnVersion = 0;    // lowest data revision that may run without updating
  int SvnVersion = 0;       // newest data revision
  std::string DownLoadURL;  // the new app package (".apk") or its download page
  std::string ServerURL;    // base of the data folders (folder names appended as they are)
  std::string BDicPath;     // bundle folder below ServerURL
  std::string SDicPath;     // Lua folder below ServerURL
  std::string VDic;         // base address of the group downloads

  // ServerURL + BDicPath + "/" + osFolder + "/".
  std::string GetBundlePath() const;
  // ServerURL + SDicPath + "/".
  std::string GetLuaPath() const;
  std::string GetVersionsPath() const { return VDic; }
  // The fields in one text for the log.
  std::string ToString() const;

  // The info in `text`, or null when the text is not a JSON object whose
  // members have the types above (missing members keep their defaults;
  // members not listed are ignored; a revision may also be written as
  // "42" or 42.0).
  static std::shared_ptr<HotUpdateData> FromJson(const std::string& text);
  std::string ToJson() const;

  // The platform folder of the bundle addresses ("android" until the
  // application core sets the one in force).
  static inline std::string osFolder = "android";
};
