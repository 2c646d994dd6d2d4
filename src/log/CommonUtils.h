#pragma once
// Small services for the shell and the scripts: JSON key files and player
// files under the app's data folder, the dotted-version comparison, an MD5
// digest, the transfer-speed text and a few one-liners.
//
// File names are relative to FileRootPath() and confined to it: an absolute
// name or one that climbs out is refused with an error log line (reads give
// the default, writes do nothing). Files are replaced atomically; a write
// that fails raises std::runtime_error. A key file or player file whose text
// is not the expected JSON raises (nlohmann::json::parse_error or
// std::runtime_error); an empty file counts as an empty object.

#include <string>

class CommonUtils {
 public:
  // The data folder the files live in, with a trailing "/". Until set it is
  // the engine's persistent data folder + "/luaframework/".
  static std::string FileRootPath();
  static void SetFileRootPath(std::string path);

  static std::string GetFileContent(const std::string& fileName);
  static void SaveFileContent(const std::string& fileName, const std::string& content);
  static void SaveToFile(const std::string& fileName, const std::string& key, const std::string& val);
  static void SaveKeyFile(const std::string& fileName, const std::string& key, const std::string& val);
  static std::string GetByFile(const std::string& fileName, const std::string& key, const std::string& delVal);
  static void DelByFile(const std::string& fileName, const std::string& key);
  static std::string GetPlayerInfo(const std::string& fileName, const std::string& id, const std::string& key,
                                   const std::string& delVal);
  static void SavePlayerInfo(const std::string& fileName, const std::string& id, const std::string& key,
                             const std::string& value);

  // 1 when A is the greater, -1 when the smaller, 0 when equal; parts are
  // compared as 32-bit integers, a missing part counts as 0. A part that is
  // not an integer (blanks around it and a sign are allowed) raises
  // std::invalid_argument.
  static int CompareVersion(const std::string& versionA, const std::string& versionB);
  // MD5 of the text's ASCII bytes (every non-ASCII character counts as "?"),
  // as 32 upper-case hexadecimal digits.
  static std::string CreateMD5Hash(const std::string& input);
  // `distance` megabytes in `time` seconds as "1.5MB/s", "512KB/s" or
  // "524B/s"; a time of 0 or less or a speed that is not finite is "0B/s".
  static std::string TransformNetSpeedStr(float distance, float time);
  // Percent-encoding: letters, digits and "-_.~" stay, everything else
  // (space included, as "%20") becomes %XX of its UTF-8 bytes.
  static std::string EscapeURL(const std::string& url);
  // The number of a key-code value (any enumeration or integer).
  template <class KeyCode>
  static int GetKeyCodeNum(KeyCode key) {
    return static_cast<int>(key);
  }
  // Whether the network is reachable through a local-area connection.
  static bool IsWifiConnect();
  // Hands the three texts to the crash-report service.
  static void ReportException(const std::string& name, const std::string& message, const std::string& stackTrace);
};
