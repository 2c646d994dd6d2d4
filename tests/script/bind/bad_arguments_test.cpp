// Every kind of bad argument, in every position, against members that touch
// neither the network nor files: each call either works or raises an error
// naming the member. Run under the sanitizers this also shows that no
// conversion reads or writes what it should not.

#include <gtest/gtest.h>

#include "lua_vm.h"

namespace {

// Calls a table of bound functions with no argument and then with all combinations of one, two and
// three values from a shared list, and afterwards assigns the same values to a few properties. The
// work is done in Lua: pcall catches an error, check passes success or a message containing the
// member's full name, and the first mismatch ends the script with its text. The packets out and
// input are shared by all calls, so they fill up or run dry during the sweep, and later calls meet
// those states too. The C++ test merely runs the script and compares its final string.
const char* const kSweep = R"(
  local out = Marlo.TCP.OutputPacket.New(7, 0, 16)
  local input = Marlo.TCP.InputPacket.New(3, "\1\2\3\4\5\6\7\8")
  local argument = Marlo.Net.VantorHttpArgument.New("1", "h", "api")
  local rtt = Marlo.TCP.NetRTT.Instance
  local values = { n = 17, nil, true, 0, -1, 1.5, 2^40, 0/0, 1/0, "", "x\0y", {}, print,
    coroutine.create(print), io.stdout, out, input, Vector3.New(1, 2, 3) }

  local targets = {
    {"Marlo.TCP.OutputPacket.New", Marlo.TCP.OutputPacket.New},
    {"Marlo.TCP.InputPacket.New", Marlo.TCP.InputPacket.New},
    {"Marlo.Net.VantorHttpArgument.New", Marlo.Net.VantorHttpArgument.New},
    {"Vector3.New", Vector3.New},
    {"Vector3.Distance", Vector3.Distance},
    {"CommonUtils.CompareVersion", CommonUtils.CompareVersion},
    {"CommonUtils.EscapeURL", CommonUtils.EscapeURL},
    {"CommonUtils.CreateMD5Hash", CommonUtils.CreateMD5Hash},
    {"CommonUtils.TransformNetSpeedStr", CommonUtils.TransformNetSpeedStr},
    {"CommonUtils.GetKeyCodeNum", CommonUtils.GetKeyCodeNum},
    {"DateUtils.TimeStamp2YMD", DateUtils.TimeStamp2YMD},
    {"DateUtils.TimeStamp2ShortDate", DateUtils.TimeStamp2ShortDate},
    {"DateUtils.GetMonthNames", DateUtils.GetMonthNames},
    {"Marlo.TCP.TcpClient.Encrypt", Marlo.TCP.TcpClient.Encrypt},
    {"Marlo.TCP.NetRTT.Register", rtt.Register},
    {"Marlo.TCP.NetRTT.Unregister", rtt.Unregister},
    {"Marlo.TCP.NetRTT.GetRttList", rtt.GetRttList},
    {"Marlo.TCP.OutputPacket.WriteByte", out.WriteByte},
    {"Marlo.TCP.OutputPacket.WriteShort", out.WriteShort},
    {"Marlo.TCP.OutputPacket.WriteInt", out.WriteInt},
    {"Marlo.TCP.OutputPacket.WriteUint", out.WriteUint},
    {"Marlo.TCP.OutputPacket.WriteLong", out.WriteLong},
    {"Marlo.TCP.OutputPacket.WriteString", out.WriteString},
    {"Marlo.TCP.OutputPacket.WriteByteBuffer", out.WriteByteBuffer},
    {"Marlo.TCP.OutputPacket.BufferData", out.BufferData},
    {"Marlo.TCP.InputPacket.ReadByte", input.ReadByte},
    {"Marlo.TCP.InputPacket.ReadShort", input.ReadShort},
    {"Marlo.TCP.InputPacket.ReadInt", input.ReadInt},
    {"Marlo.TCP.InputPacket.ReadLong", input.ReadLong},
    {"Marlo.TCP.InputPacket.ReadString", input.ReadString},
    {"Marlo.TCP.InputPacket.ReadByteBuffer", input.ReadByteBuffer},
    {"Marlo.Net.VantorHttpArgument.addArgument", argument.addArgument},
  }

  local function check(name, ok, message)
    if ok then return nil end
    if type(message) ~= "string" or not message:find(name, 1, true) then
      return name .. " gave: " .. tostring(message)
    end
  end

  local calls = 0
  for _, target in ipairs(targets) do
    local name, fn = target[1], target[2]
    local bad = check(name, pcall(fn))
    if bad then return bad end
    for a = 1, values.n do
      bad = check(name, pcall(fn, values[a]))
      if bad then return bad end
      for b = 1, values.n do
        bad = check(name, pcall(fn, values[a], values[b]))
        if bad then return bad end
        for c = 1, values.n do
          bad = check(name, pcall(fn, values[a], values[b], values[c]))
          if bad then return bad end
          calls = calls + 1
        end
      end
    end
  end

  local properties = {
    {out, "ErrorCode", "Marlo.TCP.Packet.ErrorCode"},
    {out, "CommandID", "Marlo.TCP.Packet.CommandID"},
    {argument, "Port", "Marlo.Net.VantorHttpArgument.Port"},
    {argument, "Host", "Marlo.Net.VantorHttpArgument.Host"},
    {Logger, "Level", "Logger.Level"},
    {Marlo.TCP.TcpClient.getInstance(), "TcpErrorHandler", "Marlo.TCP.TcpClient.TcpErrorHandler"},
  }
  for _, p in ipairs(properties) do
    for a = 1, values.n do
      local bad = check(p[3], pcall(function() p[1][p[2]] = values[a] end))
      if bad then return bad end
    end
  end
  Logger.Level = LogLevel.DebugLevel
  Marlo.TCP.TcpClient.getInstance().TcpErrorHandler = nil
  return "ok " .. tostring(calls > 0)
)";

// With 17 values, one target gets 1 + 17 + 289 + 4913 = 5220 calls, so adding a value or a fourth
// position multiplies the running time. The list carries its length in n because its first element
// is nil and it has to be passed like the others; ipairs would stop there at once. When a value is
// added, n must grow with it.
TEST(BindBadArguments, EveryCallWorksOrNamesItsMember) {
  bind_test::LuaVm vm;
  // The word true needs at least one three-argument call, so an emptied target table cannot pass
  // unnoticed. On a mismatch the returned text names the member and what it gave, and gtest prints
  // it as the actual value. Before that, the script puts back Logger.Level and TcpErrorHandler,
  // which the property loop has overwritten.
  EXPECT_EQ(vm.Run(kSweep), "ok true");
}

}  // namespace
