// The binding's conventions, each as a Lua snippet and what it must give:
// the value it returns or the text its error must contain.

#include <gtest/gtest.h>

#include <string>

#include "base/Logger.h"
#include "lua_vm.h"

namespace {

// Runs a table of Lua snippets as separate tests and compares what each gives with the text in its
// row. Every test gets its own VM, in which SetUp first runs the prelude that defines the shared
// packets and short class names. Snippet then runs the row's code and either wants an exact match
// or, for expected texts starting with "error: ", an error that contains the rest. CaseName turns
// the row's description into the test's name.
struct Case {
  // Must stay unique after CaseName has replaced spaces and punctuation, because GoogleTest
  // refuses two tests with the same name.
  const char* name;
  // Runs as one chunk after the prelude, so it can use out, input, Argument and the two packet
  // classes directly.
  const char* code;
  // A row may stop after the member's name, as "error: CommonUtils.CompareVersion: " does, which
  // leaves the wording of the C++ exception free.
  const char* expected;  // "error: ..." means an error containing the rest
};

// Packets the snippets share.
const char* const kPrelude = R"(
  OutputPacket = Marlo.TCP.OutputPacket
  InputPacket = Marlo.TCP.InputPacket
  Argument = Marlo.Net.VantorHttpArgument
  out = OutputPacket.New(7, 1, 16)
  input = InputPacket.New(3, "\1\2\3\4")
)";

// Results are compared as text, so the levels 0, 2 and 5 joined read "025". Backslashes are
// doubled so that Lua, not C++, decodes the \0; a raw zero byte would end the C string early. In
// "bytes in with zeros" the body starts at byte 15 of the frame, so 14 bytes before it and 4 in it
// make 18, and body bytes 1, 2 and 4 read 97, 0 and 0.
const Case kCases[] = {
    // Namespaces, statics, construction.
    {"nested namespace tables", "return type(Marlo.TCP.TcpClient) .. type(Marlo.Net.VantorHttpClient)", "tabletable"},
    {"global class", "return type(Logger) .. type(NetWorkUtils)", "tabletable"},
    {"static call on the class table", "return Marlo.TCP.TcpClient.getInstance() == Marlo.TCP.TcpClient.getInstance()",
     "true"},
    {"static property", "return OutputPacket.DefaultPacketSize", "8192"},
    {"unknown member reads nil", "return out.NoSuchThing", "nil"},
    {"statics through an object",
     "local c = Marlo.TCP.TcpClient.getInstance(); return c.getInstance == Marlo.TCP.TcpClient.getInstance", "true"},
    {"inherited property", "return out.CommandID .. ',' .. out.MarkCode", "7,1"},

    // Overloads by count and kinds.
    {"ctor by count (3 strings)", "return Argument.New('1', 'h', 'api').Port", "80"},
    {"ctor by count (port)", "return Argument.New('1', 'h', 8080, 'api').Port", "8080"},
    {"ctor by count (protocol)", "return Argument.New('1', 'https', 'h', 443, 'api').Protocol", "https"},
    {"ctor by kinds (id and body)", "return InputPacket.New(9, 'xy').CommandID", "9"},
    {"ctor by kinds (whole frame)",
     "local f = OutputPacket.New(5, 2, 8):BufferData(); return InputPacket.New(f, false).CommandID", "5"},
    {"ctor by kinds (frame without length)",
     "local f = OutputPacket.New(6, 2, 8):BufferData(); return InputPacket.New(f:sub(5), #f - 4, false).CommandID",
     "6"},
    {"whole number takes the integer overload",
     "local a = Argument.New('1', 'h', 'api'); a:addArgument('k', 3); return a.Args[1][2]", "3"},
    {"fraction takes the float overload",
     "local a = Argument.New('1', 'h', 'api'); a:addArgument('k', 2.5); return a.Args[1][2]", "2.5"},
    {"string takes the string overload",
     "local a = Argument.New('1', 'h', 'api'); a:addArgument('k', '3.0'); return a.Args[1][2]", "3.0"},
    {"argument order kept",
     "local a = Argument.New('1', 'h', 'api'); a:addArgument('b', 1); a:addArgument('a', 2);"
     "return a.Args[1][1] .. a.Args[2][1]",
     "ba"},

    // Wrong arguments.
    {"no ctor fits", "return InputPacket.New(true)", "error: invalid arguments to ctor method: Marlo.TCP.InputPacket.New"},
    {"ctor with too many arguments", "return Argument.New('1', 'h', 'api', 'x', 'y', 'z')",
     "error: invalid arguments to ctor method: Marlo.Net.VantorHttpArgument.New"},
    {"no method overload fits", "return input:ReadInt(1)", "error: invalid arguments to method: Marlo.TCP.InputPacket.ReadInt"},
    {"method called with a dot", "return input.ReadInt()", "error: invalid arguments to method: Marlo.TCP.InputPacket.ReadInt"},
    {"method on another class's object", "return input.ReadInt(out)",
     "error: invalid arguments to method: Marlo.TCP.InputPacket.ReadInt"},
    {"integer out of range", "out:WriteByte(256)", "error: invalid arguments to method: Marlo.TCP.OutputPacket.WriteByte"},
    {"nan for an integer", "out:WriteInt(0/0)", "error: invalid arguments to method: Marlo.TCP.OutputPacket.WriteInt"},
    {"string for a number", "out:WriteInt('1')", "error: invalid arguments to method: Marlo.TCP.OutputPacket.WriteInt"},
    {"nil packet refused", "Marlo.TCP.TcpClient.send(nil)", "error: Marlo.TCP.TcpClient.send: the packet is nil"},
    {"error carries the script position", "local n = input:ReadInt(1)", "error: test:1: invalid arguments"},

    // Properties.
    {"writable property", "out.ErrorCode = 12; return out.ErrorCode", "12"},
    {"read-only property", "out.CommandID = 3", "error: property Marlo.TCP.Packet.CommandID is read-only"},
    {"read-only static", "Marlo.TCP.NetRTT.Instance = nil", "error: property Marlo.TCP.NetRTT.Instance is read-only"},
    {"wrong kind for a property", "out.ErrorCode = 'x'", "error: Marlo.TCP.Packet.ErrorCode: invalid value (got string)"},
    {"property out of range", "out.ErrorCode = 70000", "error: Marlo.TCP.Packet.ErrorCode: invalid value (got number)"},
    {"unknown member assignment", "out.Foo = 1", "error: Marlo.TCP.OutputPacket has no member named 'Foo'"},
    {"unknown static assignment", "Logger.Levle = 1", "error: Logger has no member named 'Levle'"},
    {"method assignment", "out.WriteInt = 1", "error: method Marlo.TCP.OutputPacket.WriteInt cannot be assigned"},
    {"field read and write", "local a = Argument.New('1', 'h', 'api'); a.Host = 'x.org'; return a.Host", "x.org"},

    // Instance as property and called.
    {"Instance property equals call", "return Marlo.TCP.NetRTT.Instance == Marlo.TCP.NetRTT.Instance()", "true"},
    {"Instance called then used", "return type(Marlo.TCP.NetRTT.Instance():GetRTTListString())", "string"},

    // Enumerations.
    {"enum table", "return LogLevel.DebugLevel .. LogLevel.WarningLevel .. LogLevel.None", "025"},
    {"enum property takes the table value", "Logger.Level = LogLevel.ErrorLevel; return Logger.Level", "3"},
    {"enum property takes a plain number", "Logger.Level = 4; return Logger.Level", "4"},
    {"enum property refuses an unknown value", "Logger.Level = 9", "error: Logger.Level: no LogLevel 9"},
    {"enum property refuses a fraction", "Logger.Level = 1.5", "error: Logger.Level: invalid value (got number)"},

    // C++ exceptions become errors naming the member.
    {"malformed frame", "return InputPacket.New('\\0\\0\\0', true)", "error: Marlo.TCP.InputPacket.New: "},
    {"read past the body", "local p = InputPacket.New(3, ''); return p:ReadInt()",
     "error: Marlo.TCP.InputPacket.ReadInt: "},
    {"write past the capacity", "local p = OutputPacket.New(1, 0, 2); p:WriteInt(1)",
     "error: Marlo.TCP.OutputPacket.WriteInt: "},
    {"bad version text", "return CommonUtils.CompareVersion('1.a', '1')", "error: CommonUtils.CompareVersion: "},
    {"duplicate registration", "local r = Marlo.TCP.NetRTT.Instance; r:Register(77001, 100); r:Register(77001, 100)",
     "error: Marlo.TCP.NetRTT.Register: "},

    // Byte strings with embedded zeros, both ways.
    {"bytes in with zeros",
     "local p = OutputPacket.New(1, 0, 8); p:WriteByteBuffer('a\\0b\\0', 4); local f = p:BufferData();"
     "return #f .. ':' .. f:sub(15):byte(1) .. ',' .. f:sub(15):byte(2) .. ',' .. f:sub(15):byte(4)",
     "18:97,0,0"},
    {"bytes out with zeros", "local p = InputPacket.New(3, 'x\\0\\0y'); local b = p:ReadByteBuffer(4); return #b .. b:sub(4)",
     "4y"},
    {"encrypt returns a byte string", "return #Marlo.TCP.TcpClient.Encrypt('\\0\\1\\2', '0123456789abcdef')", "16"},
    {"no frame for command 0", "return OutputPacket.New(0, 0, 4):BufferData()", "nil"},

    // Out parameters are extra results; arrays are tables.
    {"out parameter", "local ip, err = NetWorkUtils.ResolveHostNameToIP('127.0.0.1'); return ip .. '|' .. err",
     "127.0.0.1|"},
    {"out parameter on failure",
     "local ip, err = NetWorkUtils.ResolveHostNameToIP('no-such-host.invalid'); return ip == '' and #err > 0", "true"},
    {"array result is a table", "return type(Marlo.TCP.NetRTT.Instance:GetRttList())", "table"},
};

// GoogleTest builds a new fixture object for each row, so globals and changed packets from one
// snippet cannot reach another.
class BindConventions : public ::testing::TestWithParam<Case> {
 protected:
  // The prelude returns nothing, which Run reports as "nil"; any other text is an error. A failed
  // ASSERT here keeps the snippet from running without its globals.
  void SetUp() override { ASSERT_EQ(vm_.Run(kPrelude), "nil"); }
  // The level is a C++ static that the enumeration rows change, for instance to 4. A new VM does
  // not reset it, so it is set back after each row.
  void TearDown() override { Logger::Level = LogLevel::DebugLevel; }
  bind_test::LuaVm vm_;
};

TEST_P(BindConventions, Snippet) {
  const Case& c = GetParam();
  const std::string result = vm_.Run(c.code);
  // Copied into a std::string for the prefix test and the substr below.
  const std::string expected = c.expected;
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  if (expected.rfind("error: ", 0) == 0) {
    // Checked separately, so that a snippet which merely returns the wanted words does not pass as
    // an error.
    EXPECT_EQ(result.rfind("error: ", 0), 0u) << c.code << "\n gave " << result;
    // Skips the 7 characters of "error: " and looks for the rest anywhere, because Lua may put a
    // script position first. A row that wants the position spells it out, as in "test:1: invalid
    // arguments".
    EXPECT_NE(result.find(expected.substr(7)), std::string::npos) << c.code << "\n gave " << result;
  } else {
    // Plain values must match completely: "7,1" does not accept "7,10".
    EXPECT_EQ(result, expected) << c.code;
  }
}

// GoogleTest allows only letters, digits and underscores in these names. "ctor by count (3
// strings)" becomes "ctor_by_count__3_strings_", with one underscore for each replaced character.
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  // The cast matters because std::isalnum is undefined for negative values, which a plain char can
  // hold.
  for (const char* p = info.param.name; *p != '\0'; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

// Makes one test per row, listed as Table/BindConventions.Snippet/ followed by the name from
// CaseName, so a single convention can be run with a filter. A new row in the table needs no
// further registration.
INSTANTIATE_TEST_SUITE_P(Table, BindConventions, ::testing::ValuesIn(kCases), CaseName);

}  // namespace
