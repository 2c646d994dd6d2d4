// The logger, stored preferences and the small utilities as the scripts see
// them.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/Logger.h"
#include "log/CommonUtils.h"
#include "log/DateUtils.h"
#include "log/PersistentDataMgr.h"
#include "script/bind/BindCore.h"
#include "script/bind/Registrations.h"

namespace LuaFramework::bind {

namespace {

void RegisterLogger(lua_State* L) {
  RegisterEnum(L, "LogLevel", kLogLevelNames);
  Class<Logger>(L, "Logger")
      .Constructor<>()
      .StaticProperty(
          "Level", [] { return Logger::Level.load(); },
          [](LogLevel level) {
            if (!kLogLevelNames.FromNumber(static_cast<int>(level)))
              throw std::invalid_argument("no LogLevel " + std::to_string(static_cast<int>(level)));
            Logger::Level = level;
          })
      .Static("Trace", [](std::string_view msg) { Logger::Trace(msg); }, {"msg"})
      .Static("Log", [](std::string_view msg) { Logger::Log(msg); }, {"msg"})
      .Static("Infor", [](std::string_view msg) { Logger::Infor(msg); }, {"msg"})
      .Static("Warning", [](std::string_view msg) { Logger::Warning(msg); }, {"msg"})
      .Static("Error", [](std::string_view msg) { Logger::Error(msg); }, {"msg"})
      .Static("Fatal", [](std::string_view msg) { Logger::Fatal(msg); }, {"msg"});
}

void RegisterPersistentData(lua_State* L) {
  using P = PersistentDataMgr;
  struct PersistentDataClass {};
  Class<PersistentDataClass>(L, "PersistentDataMgr")
      .Constructor<>()
      .Static("DeleteAll", [] { P::DeleteAll(); })
      .Static("DeleteKey", [](const std::string& key) { P::DeleteKey(key); }, {"key"})
      .Static("GetFloat", [](const std::string& key) { return P::GetFloat(key); }, {"key"})
      .Static("GetFloat", [](const std::string& key, float fallback) { return P::GetFloat(key, fallback); },
              {"key", "defaultValue"})
      .Static("GetInt", [](const std::string& key) { return P::GetInt(key); }, {"key"})
      .Static("GetInt", [](const std::string& key, int fallback) { return P::GetInt(key, fallback); },
              {"key", "defaultValue"})
      .Static("GetString", [](const std::string& key) { return P::GetString(key); }, {"key"})
      .Static("GetString",
              [](const std::string& key, const std::string& fallback) { return P::GetString(key, fallback); },
              {"key", "defaultValue"})
      .Static("SetFloat", [](const std::string& key, float value) { P::SetFloat(key, value); }, {"key", "value"})
      .Static("SetInt", [](const std::string& key, int value) { P::SetInt(key, value); }, {"key", "value"})
      .Static("SetString", [](const std::string& key, const std::string& value) { P::SetString(key, value); },
              {"key", "value"})
      .Static("HasKey", [](const std::string& key) { return P::HasKey(key); }, {"key"})
      .Static("Save", [] { P::Save(); })
      .StaticField("autoTypeKey", &P::autoTypeKey)
      .StaticField("accountKey", &P::accountKey)
      .StaticField("passwordKey", &P::passwordKey);
}

void RegisterCommonUtils(lua_State* L) {
  using C = CommonUtils;
  Class<CommonUtils>(L, "CommonUtils")
      .Constructor<>()
      .Static("SaveToFile",
              [](const std::string& file, const std::string& key, const std::string& value) {
                C::SaveToFile(file, key, value);
              },
              {"fileName", "key", "val"})
      .Static("SaveKeyFile",
              [](const std::string& file, const std::string& key, const std::string& value) {
                C::SaveKeyFile(file, key, value);
              },
              {"fileName", "key", "val"})
      .Static("GetByFile",
              [](const std::string& file, const std::string& key, const std::string& fallback) {
                return C::GetByFile(file, key, fallback);
              },
              {"fileName", "key", "delVal"})
      .Static("SaveFileContent",
              [](const std::string& file, const std::string& content) { C::SaveFileContent(file, content); },
              {"fileName", "content"})
      .Static("GetFileContent", [](const std::string& file) { return C::GetFileContent(file); }, {"fileName"})
      .Static("DelByFile", [](const std::string& file, const std::string& key) { C::DelByFile(file, key); },
              {"fileName", "key"})
      .Static("GetKeyCodeNum", [](int key) { return C::GetKeyCodeNum(key); }, {"key"})
      .Static("TransformNetSpeedStr",
              [](float distance, float time) { return C::TransformNetSpeedStr(distance, time); }, {"distance", "time"})
      .Static("CompareVersion", [](const std::string& a, const std::string& b) { return C::CompareVersion(a, b); },
              {"versionA", "versionB"})
      .Static("EscapeURL", [](const std::string& url) { return C::EscapeURL(url); }, {"url"})
      .Static("GetPlayerInfo",
              [](const std::string& file, const std::string& id, const std::string& key, const std::string& fallback) {
                return C::GetPlayerInfo(file, id, key, fallback);
              },
              {"fileName", "id", "key", "delVal"})
      .Static("SavePlayerInfo",
              [](const std::string& file, const std::string& id, const std::string& key, const std::string& value) {
                C::SavePlayerInfo(file, id, key, value);
              },
              {"fileName", "id", "key", "value"})
      .Static("CreateMD5Hash", [](const std::string& text) { return C::CreateMD5Hash(text); }, {"input"})
      .Static("IsWifiConnect", [] { return C::IsWifiConnect(); })
      .Static("ReportException",
              [](const std::string& name, const std::string& message, const std::string& stack) {
                C::ReportException(name, message, stack);
              },
              {"name", "message", "stackTrace"});
}

void RegisterDateUtils(lua_State* L) {
  Class<DateUtils>(L, "DateUtils")
      .Constructor<>()
      .Static("TimeStamp2YMD",
              [](std::int64_t stamp, bool includeYear, const std::string& area) {
                return DateUtils::TimeStamp2YMD(stamp, includeYear, area);
              },
              {"stamp", "includeYear", "area"})
      .Static("TimeStamp2ShortDate",
              [](std::int64_t stamp, const std::string& area) { return DateUtils::TimeStamp2ShortDate(stamp, area); },
              {"stamp", "area"})
      .Static("GetMonthNames", [](const std::string& area) { return DateUtils::GetMonthNames(area); }, {"area"});
}

}  // namespace

// None of these classes names a base, so no step here has to wait for another. The order still
// shows in DescribeApi, which lists classes as they were registered.
void RegisterLogClasses(lua_State* L) {
  RegisterLogger(L);
  RegisterPersistentData(L);
  RegisterCommonUtils(L);
  RegisterDateUtils(L);
}

}  // namespace LuaFramework::bind
