// The language tables as the scripts see them: MultiLanguageUtil and the
// parsed label file it hands out.

#include <map>
#include <string>

#include "script/bind/BindCore.h"
#include "script/bind/Registrations.h"
#include "ui/MultiLanguageUtil.h"

namespace LuaFramework::bind {

namespace {

// The label file is the cached copy every later lookup answers from, so
// the scripts may read it but not change it.
void RegisterLabelLanguageData(lua_State* L) {
  using D = VantorLabelLanguageData;
  Class<D>(L, "VantorLabelLanguageData")
      .ReadOnly("language", [](const D& self) { return self.language; })
      .ReadOnly("allLabelData", [](const D& self) { return self.allLabelData; });
}

void RegisterMultiLanguageUtil(lua_State* L) {
  using M = MultiLanguageUtil;
  Class<M>(L, "MultiLanguageUtil")
      .Constructor<>()
      .Static("FindLableInfoByPath", [](const std::string& path,
                                        const std::string& language) { return M::FindLableInfoByPath(path, language); })
      .Static("ReadLanguageLabelInfo",
              [](const std::string& language, bool usedCash) { return M::ReadLanguageLabelInfo(language, usedCash); })
      .Static("GetCSLocalizableText",
              [](const std::string& language, const std::string& key, bool usedCash) {
                return M::GetCSLocalizableText(language, key, usedCash);
              })
      .Static("GetPlayerLanguageShort", [] { return M::GetPlayerLanguageShort(); })
      .Static("GetSupportLanguage", [] { return M::GetSupportLanguage(); })
      .Static("GetCommonLanguage", [] { return M::GetCommonLanguage(); })
      .Static("GetSystemLanguageShort", [] { return M::GetSystemLanguageShort(); })
      .Static("FindLanguageShort", [] { return M::FindLanguageShort(); });
}

}  // namespace

void RegisterUiClasses(lua_State* L) {
  RegisterLabelLanguageData(L);
  RegisterMultiLanguageUtil(L);
}

}  // namespace LuaFramework::bind
