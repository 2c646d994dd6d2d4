#include "boot/Localizable.h"

#include "ui/MultiLanguageUtil.h"

std::string Localizable::Table(const char* key) {
  return MultiLanguageUtil::GetCSLocalizableText(MultiLanguageUtil::GetPlayerLanguageShort(), key, true);
}

std::string Localizable::GetGameStateStr(std::uint32_t type) {
  switch (type) {
    case 0: return Table("CheckingVersion");
    case 1: return Table("Updating");
    case 2: return Table("Loading");
    default: return "";
  }
}
