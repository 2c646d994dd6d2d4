#pragma once
// Multi-language texts. Declared here for the boot's texts and the server
// choice; the language tables themselves come with the multi-language labels.

#include <string>

class MultiLanguageUtil {
 public:
  // The text under `key` in the language table of `language`; "" while the
  // table is not readable. Not built yet: always "" (a missing table).
  static std::string GetCSLocalizableText(const std::string& language, const std::string& key, bool cache);
  // The player's chosen language code. Not built yet: "".
  static std::string GetPlayerLanguageShort();
  // The device's language code. Not built yet: logs the call, gives "".
  static std::string GetSystemLanguageShort();
};
