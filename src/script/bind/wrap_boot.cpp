// The boot's records as the scripts see them: the hot-update info.

#include "boot/HotUpdateData.h"
#include "script/bind/BindCore.h"
#include "script/bind/Registrations.h"

namespace LuaFramework::bind {

namespace {

// A plain record: scripts build one with New or read the one the update
// state fetched (AppData.HotUpdateData); both are shared, not copied.
void RegisterHotUpdateData(lua_State* L) {
  using H = ::HotUpdateData;
  Class<H>(L, "HotUpdateData")
      .Constructor<>()
      .Method("ToString", &H::ToString)
      .Method("GetBundlePath", &H::GetBundlePath)
      .Method("GetLuaPath", &H::GetLuaPath)
      .Method("GetVersionsPath", &H::GetVersionsPath)
      .Field("MinVersion", &H::MinVersion)
      .Field("Version", &H::Version)
      .Field("MinSvnVersion", &H::MinSvnVersion)
      .Field("SvnVersion", &H::SvnVersion)
      .Field("DownLoadURL", &H::DownLoadURL)
      .Field("ServerURL", &H::ServerURL)
      .Field("BDicPath", &H::BDicPath)
      .Field("SDicPath", &H::SDicPath)
      .Field("VDic", &H::VDic);
}

}  // namespace

void RegisterBootClasses(lua_State* L) { RegisterHotUpdateData(L); }

}  // namespace LuaFramework::bind
