// The scripts' log files and their upload: GameLogUtil (a file writer with
// small file operations) and ADLocalLog (the day files with the hour index).

#include <cstdint>
#include <string>

#include "log/ADLocalLog.h"
#include "log/GameLogUtil.h"
#include "script/bind/BindCore.h"
#include "script/bind/Registrations.h"

namespace LuaFramework::bind {

namespace {

void RegisterGameLogUtil(lua_State* L) {
  using G = GameLogUtil;
  Class<GameLogUtil>(L, "GameLogUtil")
      .Constructor<>()
      .StaticProperty(
          "RootPath", [] { return G::RootPath(); }, [](const std::string& root) { G::SetRootPath(root); })
      .Static("Write", [](const std::string& file, const std::string& content) { G::Write(file, content); },
              {"file", "content"})
      .Static("CloseLogFile", [] { G::CloseLogFile(); })
      .Static("GetFileLength", [](const std::string& file) { return G::GetFileLength(file); }, {"file"})
      .Static("FileMove", [](const std::string& from, const std::string& to) { return G::FileMove(from, to); },
              {"old", "new"})
      .Static("FileDelete", [](const std::string& path) { return G::FileDelete(path); }, {"path"})
      .Static("FileExists", [](const std::string& path) { return G::FileExists(path); }, {"path"})
      .Static("DirectoryCreate", [](const std::string& path) { return G::DirectoryCreate(path); }, {"path"})
      .Static("DirectoryExist", [](const std::string& path) { return G::DirectoryExist(path); }, {"path"})
      .Static("DirectoryDelete",
              [](const std::string& path, bool recursive) { return G::DirectoryDelete(path, recursive); },
              {"path", "recursive"})
      .Static("DirectorySize", [](const std::string& path) { return G::DirectorySize(path); }, {"path"})
      .Static("SendFileToServer",
              [](const std::string& id, const std::string& url, const std::string& account, const std::string& file,
                 const std::string& field, std::int64_t start,
                 std::int64_t end) { return G::SendFileToServer(id, url, account, file, field, start, end); },
              {"id", "url", "account", "filepath", "fieldname", "start", "endIndex"})
      .Static("SendFileSegmentToServer",
              [](const std::string& id, const std::string& url, const std::string& file, std::int64_t start,
                 std::int64_t end,
                 const std::string& field) { return G::SendFileSegmentToServer(id, url, file, start, end, field); },
              {"id", "url", "filepath", "start", "endIndex", "fieldname"});
}

void RegisterADLocalLog(lua_State* L) {
  using A = ADLocalLog;
  Class<ADLocalLog>(L, "ADLocalLog")
      .Base<kelvo::Behaviour>()
      .Instance([] { return A::Instance; })
      .StaticField("isEnable", &A::isEnable)
      .StaticField("logUrl", &A::logUrl)
      .Static("AddLog", [](const std::string& content) { A::AddLog(content); }, {"content"})
      .Static("IsCanLog", [] { return A::IsCanLog(); })
      .Static("GetFileLength", [](const std::string& file) { return A::GetFileLength(file); }, {"file"})
      // ok, startPos, endPos = ADLocalLog.Instance:GetTimeInterval(day, seconds since 1970)
      .Method("GetTimeInterval",
              [](ADLocalLog& self, const std::string& day, std::int64_t time, std::int64_t& startPos,
                 std::int64_t& endPos) {
                const auto interval = self.GetTimeInterval(day, time);
                startPos = interval ? interval->first : 0;
                endPos = interval ? interval->second : 0;
                return interval.has_value();
              },
              {"filename", "time"})
      .Static("SendFileToServer",
              [](const std::string& id, const std::string& url, const std::string& file, const std::string& field) {
                return A::SendFileToServer(id, url, file, field);
              },
              {"id", "url", "filepath", "fieldname"})
      .Static("SendFileSegmentToServer",
              [](const std::string& id, const std::string& url, const std::string& file, std::int64_t start,
                 std::int64_t end,
                 const std::string& field) { return A::SendFileSegmentToServer(id, url, file, start, end, field); },
              {"id", "url", "filepath", "start", "endIndex", "fieldname"})
      .Static("SendSegmentLogFile",
              [](const std::string& uid, std::int64_t stamp) { A::SendSegmentLogFile(uid, stamp); },
              {"uid", "timestamp"});
}

}  // namespace

void RegisterLogFileClasses(lua_State* L) {
  RegisterGameLogUtil(L);
  RegisterADLocalLog(L);
}

}  // namespace LuaFramework::bind
