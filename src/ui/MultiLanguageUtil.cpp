#include "ui/MultiLanguageUtil.h"

#include "engine/log/log.h"

std::string MultiLanguageUtil::GetCSLocalizableText(const std::string&, const std::string&, bool) { return ""; }

std::string MultiLanguageUtil::GetPlayerLanguageShort() { return ""; }

std::string MultiLanguageUtil::GetSystemLanguageShort() {
  kelvo::Log::Info("MultiLanguageUtil.GetSystemLanguageShort()");
  return "";
}
