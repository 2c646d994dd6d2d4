// The application core's classes, registered through the step the core
// hands to the binding.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/AppConst.h"
#include "core/AppData.h"
#include "core/RoderConst.h"
#include "core/wrap_core.h"
#include "lua_vm.h"
#include "script/bind/LuaBind.h"
#include "support/process_state.h"

namespace {

// The constants and records these tests change are static and outlive a fixture, so the process
// state is reset after each test. vm_ is a member, so the VM is still open while TearDown runs and
// closes only after it.
class BindCoreClasses : public ::testing::Test {
 protected:
  void TearDown() override { testing_support::ResetProcessState(); }
  bind_test::LuaVm vm_;
};

TEST_F(BindCoreClasses, ConstantsReadAndSwitchesWrite) {
  EXPECT_EQ(vm_.Run("return LuaFramework.AppConst.AppName .. '|' .. RoderConst.LuaVersionFileName"),
            "LuaFramework|Lua_MD5");
  // A chunk that only assigns returns nothing, which Run gives as "nil"; a refused write would
  // give an error text instead.
  EXPECT_EQ(vm_.Run("LuaFramework.AppConst.SocketPort = 8080; LuaFramework.AppConst.DebugMode = true"), "nil");
  EXPECT_EQ(LuaFramework::AppConst::SocketPort, 8080);
  EXPECT_TRUE(LuaFramework::AppConst::DebugMode);
  EXPECT_NE(vm_.Run("LuaFramework.AppConst.AppName = 'x'").find("property LuaFramework.AppConst.AppName is read-only"),
            std::string::npos);
}

// The names are the boot's own values: what a script writes is what the boot
// reads at its next use; each row is restored after the test.
TEST_F(BindCoreClasses, RoderConstNamesAreWritableAndReachTheBoot) {
  // Some of these names are plain variables and others are functions, so each row wraps its read
  // in a callable that fetches the current value at every call.
  struct Row {
    const char* name;
    std::function<std::string()> bootReads;
  };
  const Row rows[] = {
      {"TipsViewPath", [] { return RoderConst::TipsViewPath; }},
      {"SvnVersionKey", [] { return RoderConst::SvnVersionKey; }},
      {"LocalHotUpdateVersionKey", [] { return RoderConst::LocalHotUpdateVersionKey; }},
      {"HotUpdateURLProtocol", [] { return RoderConst::HotUpdateURLProtocol; }},
      {"HotUpdateURLHost", [] { return RoderConst::HotUpdateURLHost(); }},
      {"HotUpdateURLPath", [] { return RoderConst::HotUpdateURLPathSetting(); }},
      {"CDNHotUpdateURL", [] { return RoderConst::CDNHotUpdateURL(); }},
  };
  for (const Row& row : rows) {
    const std::string name = row.name;
    const std::string before = row.bootReads();
    EXPECT_EQ(vm_.Run("return RoderConst." + name), before) << name;
    EXPECT_EQ(vm_.Run("RoderConst." + name + " = 'changed-by-script'"), "nil") << name;
    EXPECT_EQ(row.bootReads(), "changed-by-script") << name;
    EXPECT_EQ(vm_.Run("return RoderConst." + name), "changed-by-script") << name;
    // The old value is put between single quotes in Lua source, so it must hold no quote,
    // backslash or line break.
    EXPECT_EQ(vm_.Run("RoderConst." + name + " = '" + before + "'"), "nil") << name;
  }
  RoderConst::ResetSettingOverrides();
  // Lua would readily turn 42 into a string, but the property refuses a number and keeps the path
  // it had.
  EXPECT_NE(vm_.Run("RoderConst.TipsViewPath = 42").find("RoderConst.TipsViewPath: invalid value"), std::string::npos);
  EXPECT_EQ(RoderConst::TipsViewPath, "UI/Reservation/Prefab/LocalTipsPanel");
}

TEST_F(BindCoreClasses, UtilDigestsAndNamesItsFailures) {
  EXPECT_EQ(vm_.Run("return LuaFramework.Util.md5('abc')"), "900150983cd24fb0d6963f7d28e17f72");
  const std::string missing = vm_.Run("return LuaFramework.Util.md5file('/nonexistent/file')");
  EXPECT_NE(missing.find("LuaFramework.Util.md5file: md5file() fail, error:"), std::string::npos) << missing;
  // The ending "/luaframework/" is 14 characters long, hence sub(-14); the part before it is not
  // checked.
  EXPECT_EQ(vm_.Run("local d = LuaFramework.Util.DataPath; return d:sub(-14)"), "/luaframework/");
}

TEST_F(BindCoreClasses, ChannelDataIsACopyOfTheCurrentRecord) {
  LocalChannelData record;
  record.ChannelID = "2001";
  record.Svn = 17;
  AppData::SetChannelData(record);
  EXPECT_EQ(vm_.Run("local c = AppData.ChannelData; return c.ChannelID .. ':' .. c.Svn"), "2001:17");
  EXPECT_EQ(vm_.Run("local c = LocalChannelData.New(); c.Version = '1.2.3'; return c.Version"), "1.2.3");
  // Without "local" the copy becomes a global of the VM, so the later Run call can still read it.
  EXPECT_EQ(vm_.Run("held = AppData.ChannelData"), "nil");
  AppData::SetChannelData(std::nullopt);  // the record goes away while the script holds it
  EXPECT_EQ(vm_.Run("return held.ChannelID"), "2001");
}

}  // namespace
