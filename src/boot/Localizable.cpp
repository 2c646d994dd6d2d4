/*
 * Looks up the boot's texts in the table of the player's current language and builds captions from
 * them, such as step counters and the download size message.
 */
#include "boot/Localizable.h"

#include "ui/MultiLanguageUtil.h"

std::string Localizable::Table(const char* key) {
  return MultiLanguageUtil::GetCSLocalizableText(MultiLanguageUtil::GetPlayerLanguageShort(), key, true);
}

std::string Localizable::GetGameStateStr(std::uint32_t type) {
  switch (type) {
    case 0:
      return Table("CheckingVersion");
    case 1:
      return Table("Updating");
    case 2:
      return Table("Loading");
    default:
      return "";
  }
}

std::string Localizable::GetVersionCheckStr(int step) {
  return GetGameStateStr(0) + " (" + std::to_string(step) + "/11)";
}

std::string Localizable::GetUpdateCheckStr(int step) {
  return GetGameStateStr(1) + " (" + std::to_string(step) + "/1)";
}

std::string Localizable::GetHotUpgradeTips(const std::string& size) {
  std::string text = Table("UpgradeTips");
  const std::string placeholder = "{0}";
  // The search resumes behind the inserted text, so a size that itself held {0} could not be
  // replaced without end. With size "1.50" and a match at 4, it goes on from 8.
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + size.size())) {
    text.replace(at, placeholder.size(), size);
  }
  return text;
}
