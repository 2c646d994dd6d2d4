#pragma once
// The channel's build settings: content server host, CDN address, service
// ids, os folder. The channel's JSON is compiled in; a settings file given at
// start (the desktop player's --settings) replaces the values it names.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

class BuildSettings {
 public:
  // A top-level string setting, or "" when it is not set.
  static std::string Get(std::string_view key);
  // A top-level boolean setting, or `fallback` when it is not set.
  static bool Flag(std::string_view key, bool fallback = false);
  // A top-level whole-number setting (limits and time-outs), or nothing when
  // it is not set.
  static std::optional<long long> Count(std::string_view key);
  // Whether the top level names `key`, whatever its value.
  static bool IsSet(std::string_view key);
  // A string of the "ThirdParty" object, or "".
  static std::string ThirdParty(std::string_view key);

  // Merges the file's values over the current ones. False with an error log
  // line when the file cannot be read or is not a JSON object of the right
  // shape; the current values stay then.
  static bool LoadOverride(const std::filesystem::path& file);
  // Back to the compiled-in values (tests).
  static void ResetToDefaults();
};
