// The "pb" module against protoc, the independent encoder: bytes the module
// encodes equal what protoc encodes from the same message in text form, and
// the module decodes what protoc encodes. One table of cases per behaviour
// that game scripts rely on.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>

#include <lua.hpp>

#include "script/LuaPb.h"

#include "script_world.h"

namespace script_testing {
namespace {

// Hand has a field for most shapes the encoder must handle: packed and unpacked repeated fields,
// maps with string and integer keys, a oneof, sub-messages, and 64-bit, zigzag, fixed and
// floating-point numbers. Node contains itself and serves the tests of deep nesting.
constexpr const char* kGameProto = R"(syntax = "proto3";
package game;
enum Suit { SUIT_NONE = 0; HEARTS = 1; SPADES = 2; }
message Card { Suit suit = 1; int32 rank = 2; }
message Node { Node child = 1; int32 value = 2; }
message Hand {
  string player = 1;
  repeated Card cards = 2;
  repeated int32 scores = 3;
  map<string, int64> chips = 4;
  bytes token = 5;
  double ratio = 6;
  float speed = 7;
  bool ready = 8;
  uint64 big = 9;
  sint32 delta = 10;
  fixed32 fx = 11;
  oneof seat { int32 seat_no = 12; string seat_name = 13; }
  Card last = 14;
  int64 negative = 15;
  map<int32, Card> seats = 16;
  repeated string tags = 17;
}
)";

// The proto2 counterpart. Kind has no zero value, some fields state a default while plain does
// not, and the repeated fields are unpacked because proto2 packs only on request. level and notes
// are extensions, declared at file level and thus named legacy.level and legacy.notes.
constexpr const char* kLegacyProto = R"(syntax = "proto2";
package legacy;
message Old {
  enum Kind { A = 1; B = 2; }
  required int32 id = 1;
  optional string name = 2 [default = "anon"];
  optional Kind kind = 3 [default = B];
  repeated sfixed64 xs = 4;
  repeated Kind kinds = 5;
  optional int32 plain = 6;
  optional double rate = 7 [default = 1.5];
  extensions 100 to 199;
}
extend Old {
  optional int32 level = 100;
  repeated string notes = 101;
}
)";

// Types for the tests of single behaviours. Level gives each value two names, so decoding has to
// pick one. bonus is a proto3 optional field, which protoc puts into a synthetic oneof called
// _bonus. Numbers has one field for each numeric wire form, and Tree contains itself.
constexpr const char* kPlayProto = R"(syntax = "proto3";
package play;
enum Suit { SUIT_NONE = 0; HEARTS = 1; SPADES = 2; }
enum Level { option allow_alias = true; LOW = 0; BASE = 0; HIGH = 1; TOP = 1; }
message Card { Suit suit = 1; int32 rank = 2; }
message Counter {
  int32 count = 1;
  optional int32 bonus = 2;
  repeated int32 marks = 3;
  map<string, int32> names = 4;
  Card card = 5;
  Suit suit = 6;
  string label = 7;
  int64 wide = 8;
  oneof choice { int32 num = 9; string text = 10; }
  bool on = 11;
  double ratio = 12;
  repeated Card cards = 13;
}
message Numbers {
  int32 i32 = 1; uint32 u32 = 2; sint32 s32 = 3; fixed32 f32 = 4; sfixed32 sf32 = 5;
  int64 i64 = 6; uint64 u64 = 7; sint64 s64 = 8; fixed64 f64 = 9; sfixed64 sf64 = 10;
  float fl = 11; double db = 12; bool on = 13; Level level = 14;
  repeated int64 many = 15;
  map<int64, string> by_id = 16;
}
message Tree { Tree child = 1; int32 value = 2; }
)";

// Sets loaded apart: a file and its import, two files named "same.proto",
// two sets that each carry google/protobuf/descriptor.proto.
constexpr const char* kBaseProto = "syntax = \"proto3\"; package layer; message Base { int32 id = 1; }\n";
// Top needs Base from another file. Its set is built without the import, so on its own it cannot
// be resolved.
constexpr const char* kTopProto =
    "syntax = \"proto3\"; package layer; import \"base.proto\"; message Top { Base base = 1; string name = 2; }\n";
// The three "same" schemas are all written to a file called same.proto. The first two share a
// package and the third has its own, so neither the file name nor the package tells them apart on
// its own.
constexpr const char* kSameFirstProto = "syntax = \"proto3\"; package twin; message First { int32 a = 1; }\n";
constexpr const char* kSameSecondProto = "syntax = \"proto3\"; package twin; message Second { string b = 1; }\n";
constexpr const char* kSameOtherProto = "syntax = \"proto2\"; package other; message Third { optional int32 c = 1; }\n";
// Importing descriptor.proto also puts the descriptor types themselves into the set when imports
// are included. That is what later lets pb encode a FileDescriptorSet of its own making.
constexpr const char* kOptionsProto = R"(syntax = "proto3";
package opts;
import "google/protobuf/descriptor.proto";
extend google.protobuf.FieldOptions { string note = 50000; }
message Tagged { int32 v = 1 [(note) = "kept"]; }
)";
constexpr const char* kMoreOptionsProto = R"(syntax = "proto3";
package more;
import "google/protobuf/descriptor.proto";
extend google.protobuf.MessageOptions { int32 weight = 50001; }
message Heavy { option (weight) = 3; string w = 1; }
)";

// The same hand as protoc's text format and as a Lua table.
constexpr const char* kHandText = R"(player: "ann"
cards { suit: HEARTS rank: 12 }
cards { suit: SPADES rank: 1 }
scores: 3
scores: -7
scores: 100000
chips { key: "pot" value: 9007199254740000 }
token: "\000\001\377"
ratio: 0.125
speed: 1.5
ready: true
big: 18446744073709549568
delta: -64
fx: 4294967295
seat_name: "north"
last { suit: SPADES rank: 13 }
negative: -9007199254740000
seats { key: -2 value { suit: HEARTS rank: 5 } }
tags: "first"
tags: ""
tags: "\346\211\221\345\205\213"
)";

// Equal in content to the text above but not in form: one suit is a name and the other a number,
// and the large uint64 is a decimal string because it exceeds a signed 64-bit integer. Lua escapes
// are decimal while protoc's are octal, so \230 here is \346 there.
constexpr const char* kHandLua = R"({
  player = "ann",
  cards = {{suit = "HEARTS", rank = 12}, {suit = 2, rank = 1}},
  scores = {3, -7, 100000},
  chips = {pot = 9007199254740000},
  token = "\0\1\255",
  ratio = 0.125, speed = 1.5, ready = true,
  big = "18446744073709549568",
  delta = -64, fx = 4294967295,
  seat_name = "north",
  last = {suit = "SPADES", rank = 13},
  negative = -9007199254740000,
  seats = {[-2] = {suit = "HEARTS", rank = 5}},
  tags = {"first", "", "\230\137\145\229\133\139"},
})";

// Lua helpers for the cases: `eq` names what differs; `fresh` starts each
// case from a new type database with the fixture's set and default options.
constexpr const char* kLuaHelpers = R"lua(
function eq(actual, expected, what)
  if actual ~= expected then
    error((what or "value") .. ": expected " .. tostring(expected) .. ", got " .. tostring(actual), 2)
  end
end
function fails(pattern, f, ...)
  local ok, err = pcall(f, ...)
  if ok then error("no error (expected '" .. pattern .. "')", 2) end
  if not tostring(err):find(pattern, 1, true) then error("error '" .. tostring(err) .. "' lacks '" .. pattern .. "'", 2) end
end
function fresh()
  for _, o in ipairs({"enum_as_name", "int64_as_number", "auto_default_values", "no_decode_default_array",
                      "no_decode_default_message", "no_encode_default_values", "no_encode_order",
                      "disable_hooks", "disable_enchooks"}) do
    pb.option(o)
  end
  pb.state(nil)
  assert(pb.loadfile(SET))
end
)lua";

// Each test gets its own folder with the three schemas, a descriptor set built from them by
// protoc, and a Lua host with pb loaded. protoc is run from the shell and has to be on the path.
class PbTest : public ScriptTest {
 protected:
  // A name for the trace and a Lua chunk that raises an error when a check fails.
  struct Case {
    const char* name;
    const char* code;
  };
  // A Lua table as it goes to pb.encode and the same message as protoc's text.
  struct EncodeCase {
    const char* type;
    // Pasted into the pb.encode call as source text, so it can be any Lua expression. Some cases
    // put a pb.decode call here to test a round trip.
    const char* table;
    const char* text;
  };

  void SetUp() override {
    ScriptTest::SetUp();
    proto = temp / "proto";
    std::filesystem::create_directories(proto);
    std::ofstream(proto / "game.proto") << kGameProto;
    std::ofstream(proto / "legacy.proto") << kLegacyProto;
    std::ofstream(proto / "play.proto") << kPlayProto;
    // An ASSERT, because without the set nothing after it can work. The set has to exist before
    // the Lua part below loads it.
    ASSERT_EQ(Protoc("--include_imports --descriptor_set_out=" + (temp / "set.pb").string() + " " + kFiles), 0);
    host = MakeHost();
    Run("pb = require 'pb'");
    Run("SET = '" + (temp / "set.pb").string() + "'");
    // The helpers use pb and SET as globals when they are called, so both are set before them.
    Run(kLuaHelpers);
    Run("assert(pb.loadfile(SET))");
  }

  int Protoc(const std::string& args, const std::filesystem::path& folder = {}) {
    // The shell changes into the folder, so the schemas can be named relative to "-I." while the
    // test process keeps its own working directory. An empty folder stands for the common one. The
    // result is the status from std::system, 0 on success.
    const std::string command = "cd '" + (folder.empty() ? proto : folder).string() + "' && protoc -I. " + args;
    return std::system(command.c_str());
  }

  // A descriptor set of one file in its own folder, without its imports;
  // its path is set as the Lua global `global`.
  void SeparateSet(const std::string& global, const std::string& folder, const std::string& file, const char* text,
                   bool includeImports = false) {
    // A folder of its own lets several schemas share one file name. Calls that name the same
    // folder add to it, so a file can import one written by an earlier call.
    const std::filesystem::path dir = temp / folder;
    std::filesystem::create_directories(dir);
    std::ofstream(dir / file) << text;
    const std::filesystem::path set = temp / (global + ".pb");
    ASSERT_EQ(Protoc(std::string(includeImports ? "--include_imports " : "") + "--descriptor_set_out=" + set.string() +
                         " " + file,
                     dir),
              0);
    Run(global + " = '" + set.string() + "'");
  }

  static std::string ReadBytes(const std::filesystem::path& path) {
    // Binary mode keeps every byte as it is. A file that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  // protoc --encode of a text-format message.
  std::string ProtocEncode(const std::string& type, const std::string& text) {
    // The stream is a temporary, so the text is written and closed before protoc reads it. A
    // failing protoc is reported by EXPECT and the test goes on with whatever out.bin then holds.
    std::ofstream(temp / "in.txt") << text;
    EXPECT_EQ(Protoc("--encode=" + type + " " + kFiles + " < '" + (temp / "in.txt").string() + "' > '" +
                     (temp / "out.bin").string() + "'"),
              0);
    return ReadBytes(temp / "out.bin");
  }

  // protoc --decode of bytes, as text format.
  std::string ProtocDecode(const std::string& type, const std::string& bytes) {
    // Binary here as well, since the input is wire data and not text.
    std::ofstream(temp / "in.bin", std::ios::binary) << bytes;
    EXPECT_EQ(Protoc("--decode=" + type + " " + kFiles + " < '" + (temp / "in.bin").string() + "' > '" +
                     (temp / "out.txt").string() + "'"),
              0);
    return ReadBytes(temp / "out.txt");
  }

  // Runs `code` that assigns the global `bytes`; returns it.
  std::string LuaBytes(const std::string& code) {
    Run(code);
    lua_State* L = LuaFramework::LuaModule::Instance()->lua;
    // The length comes from lua_tolstring because encoded messages may contain zero bytes. The
    // string is copied before the pop, as Lua may free it once nothing refers to it. The marker
    // text for a nil or a table makes a comparison fail visibly instead of looking like an empty
    // message.
    lua_getglobal(L, "bytes");
    size_t length = 0;
    const char* data = lua_tolstring(L, -1, &length);
    std::string value = data ? std::string(data, length) : std::string("<not a string>");
    lua_pop(L, 1);
    return value;
  }

  // Sets the Lua global `name` to the bytes protoc encodes.
  void ProtocBytes(const std::string& name, const std::string& type, const std::string& text) {
    const std::string bytes = ProtocEncode(type, text);
    lua_State* L = LuaFramework::LuaModule::Instance()->lua;
    // Pushed with its length, so zero bytes inside the message survive.
    lua_pushlstring(L, bytes.data(), bytes.size());
    lua_setglobal(L, name.c_str());
  }

  // Each case from a fresh database; a Lua error fails the case.
  void RunCases(std::initializer_list<Case> cases) {
    // The exception is caught inside the loop, so one failing case does not hide those after it.
    // fresh() gives up the type database with its hooks and defaults and sets the options back, so
    // the order of the cases has no influence.
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      try {
        Run("fresh()");
        Run(c.code);
      } catch (const LuaFramework::LuaException& error) {
        ADD_FAILURE() << c.name << ": " << error.message();
      }
    }
  }

  // Each table encodes to protoc's bytes for its text; `setup` runs first.
  void ExpectProtocBytes(std::initializer_list<EncodeCase> cases, const std::string& setup = "") {
    for (const EncodeCase& c : cases) {
      SCOPED_TRACE(c.table);
      try {
        Run("fresh()");
        // After fresh(), which would drop hooks and options that were set before it.
        if (!setup.empty()) Run(setup);
        // Compared byte for byte. This also fixes the order of the fields, not only the values.
        EXPECT_EQ(LuaBytes(std::string("bytes = pb.encode('") + c.type + "', " + c.table + ")"),
                  ProtocEncode(c.type, c.text));
      } catch (const LuaFramework::LuaException& error) {
        ADD_FAILURE() << c.table << ": " << error.message();
      }
    }
  }

  // Relative names, which work because Protoc changes into the schema folder first.
  static constexpr const char* kFiles = "game.proto legacy.proto play.proto";
  std::filesystem::path proto;
};

TEST_F(PbTest, EncodingMatchesProtoc) {
  // Covers field order, packing and number forms in one comparison. The decoding by protoc further
  // down is a second check that does not depend on how the expected bytes were made.
  const std::string ours = LuaBytes(std::string("bytes = pb.encode('game.Hand', ") + kHandLua + ")");
  EXPECT_EQ(ours, ProtocEncode("game.Hand", kHandText));
  // protoc reads our bytes back as the same message.
  const std::string text = ProtocDecode("game.Hand", ours);
  EXPECT_NE(text.find("player: \"ann\""), std::string::npos) << text;
  EXPECT_NE(text.find("big: 18446744073709549568"), std::string::npos) << text;
  // Map entries carry key and value also when they are zero, as protoc writes them.
  ExpectProtocBytes({
      {"game.Hand", "{chips = {[''] = 0}}", "chips { key: \"\" value: 0 }"},
      {"game.Hand", "{seats = {[0] = {}}}", "seats { key: 0 value {} }"},
  });
}

TEST_F(PbTest, DecodingProtocBytesGivesTheTableBack) {
  // The bytes come from protoc and not from pb.encode, so an error made alike in both directions
  // of the module cannot hide.
  ProtocBytes("handBytes", "game.Hand", kHandText);
  // big is 2^64 - 2048. Number mode reads the same 64 bits as a signed integer, which gives -2048,
  // and encoding -2048 writes those bits again. Decoding also adds the key seat with the name of
  // the chosen member. It is not a field, so encoding the table passes over it.
  Run(R"(
    hand = pb.decode('.game.Hand', handBytes)
    assert(hand.player == "ann")
    assert(#hand.cards == 2 and hand.cards[1].suit == "HEARTS" and hand.cards[2].rank == 1)
    assert(#hand.scores == 3 and hand.scores[2] == -7)
    assert(hand.chips.pot == 9007199254740000)
    assert(hand.token == "\0\1\255")
    assert(hand.ratio == 0.125 and hand.speed == 1.5 and hand.ready == true)
    eq(hand.big, -2048, "a uint64 above 2^63 in number mode")
    assert(hand.delta == -64 and hand.fx == 4294967295)
    assert(hand.seat_name == "north" and hand.seat_no == nil and hand.seat == "seat_name")
    assert(hand.last.suit == "SPADES" and hand.last.rank == 13)
    assert(hand.negative == -9007199254740000)
    assert(hand.seats[-2].suit == "HEARTS" and hand.seats[-2].rank == 5)
    assert(#hand.tags == 3 and hand.tags[2] == "" and hand.tags[3] == "\230\137\145\229\133\139")
    bytes = pb.encode('game.Hand', hand)
  )");
  // Re-encoding what was decoded gives protoc's bytes again.
  EXPECT_EQ(LuaBytes("bytes = pb.encode('game.Hand', hand)"), ProtocEncode("game.Hand", kHandText));
}

TEST_F(PbTest, DecodedDefaults) {
  // With the default options, proto3 scalars, arrays and maps are filled in, while everything that
  // has presence stays nil: sub-messages, optional fields and oneof members. A script can
  // therefore still tell that these were not sent. proto2 fields are not filled at all. In the
  // other direction, zero scalars and empty tables in the input write no bytes.
  RunCases({
      {"a proto3 message from a short packet has zero values", R"(
        local c = pb.decode("play.Counter", "")
        eq(c.count + 1, 1, "count")
        eq(c.suit, "SUIT_NONE", "enum by name") eq(c.label, "", "label") eq(c.wide, 0, "wide")
        eq(c.on, false, "on") eq(c.ratio, 0, "ratio")
        eq(type(c.marks), "table", "marks") eq(next(c.marks), nil, "marks empty")
        eq(type(c.names), "table", "names") eq(type(c.cards), "table", "cards")
        eq(c.card, nil, "absent sub-message") eq(c.bonus, nil, "optional has presence")
        eq(c.num, nil, "oneof member") eq(c.text, nil, "oneof member") eq(c.choice, nil, "no member chosen"))"},
      {"present sub-messages get their zero values too", R"(
        local c = pb.decode("play.Counter", pb.encode("play.Counter", {card = {}, cards = {{rank = 3}}}))
        eq(c.card.rank, 0, "card.rank") eq(c.card.suit, "SUIT_NONE", "card.suit")
        eq(c.cards[1].rank, 3, "cards[1].rank") eq(c.cards[1].suit, "SUIT_NONE", "cards[1].suit"))"},
      {"proto2 fills nothing", R"(
        eq(next(pb.decode("legacy.Old", "")), nil))"},
      {"empty arrays and maps and zero values stay unwritten", R"(
        eq(pb.encode("play.Counter", {marks = {}, names = {}, cards = {}, count = 0, label = "", on = false}), ""))"},
      {"zero enum values follow enum_as_value", R"(
        pb.option("enum_as_value")
        eq(pb.decode("play.Counter", "").suit, 0))"},
  });
}

TEST_F(PbTest, Oneofs) {
  // A oneof member has presence, so num = 0 is written and decoded although it is zero. The key
  // choice then holds "num". An optional field works the same way through its synthetic oneof,
  // where _bonus holds "bonus".
  RunCases({
      {"the oneof names its chosen member", R"(
        local c = pb.decode("play.Counter", pb.encode("play.Counter", {num = 0}))
        eq(c.num, 0, "num") eq(c.choice, "num", "choice") eq(c.text, nil, "text"))"},
      {"the other member", R"(
        local c = pb.decode("play.Counter", pb.encode("play.Counter", {text = "hi"}))
        eq(c.text, "hi", "text") eq(c.choice, "text", "choice") eq(c.num, nil, "num"))"},
      {"a proto3 optional field names itself in its synthetic oneof", R"(
        local c = pb.decode("play.Counter", pb.encode("play.Counter", {bonus = 0}))
        eq(c.bonus, 0, "bonus") eq(c._bonus, "bonus", "_bonus")
        eq(pb.decode("play.Counter", "")._bonus, nil, "absent"))"},
  });
  // The table may carry the oneof's own name, as decoded tables do. It is not a field and adds no
  // bytes, so a decoded message can be encoded again without removing it first.
  ExpectProtocBytes({
      {"play.Counter", "{num = 0, choice = 'num'}", "num: 0"},
      {"play.Counter", "pb.decode('play.Counter', pb.encode('play.Counter', {text = 'x', bonus = 0}))",
       "text: \"x\" bonus: 0"},
  });
}

TEST_F(PbTest, EncodeIgnoresKeysThatAreNotFields) {
  // Unknown keys are passed over at every level, also when they are numbers, booleans or tables.
  // Scripts can keep data of their own in a message table.
  ExpectProtocBytes({
      {"play.Card", "{rank = 2, colour = 'red'}", "rank: 2"},
      {"play.Card", "{[1] = 5, [true] = 1, [{}] = 2, rank = 3}", "rank: 3"},
      {"play.Counter", "{cards = {{rank = 1, extra = {}}}, misc = {1, 2}}", "cards { rank: 1 }"},
  });
}

TEST_F(PbTest, Enums) {
  // An enum field takes a number or a name, and a number without a name is written as it is. HIGH
  // and TOP are both 1, so the text with TOP gives the same bytes.
  ExpectProtocBytes({
      {"play.Card", "{suit = 7}", "suit: 7"},
      {"play.Card", "{suit = 'SPADES'}", "suit: SPADES"},
      {"play.Numbers", "{level = 'HIGH'}", "level: TOP"},
  });
  // In the proto2 cases 18 is the tag of kind (field 3, varint) and 28 that of kinds (field 5).
  // The input {1, 9, 2} is written as 1, 2, 9: the undefined 9 moves behind the defined values but
  // stays ahead of plain, whose tag is 30. Decoding gives "A,B,9", with the number where no name
  // exists. For aliases the last declared name wins, so 1 reads as TOP, while both names work as
  // input.
  RunCases({
      {"proto3: a number the enum does not define decodes as that number", R"(
        eq(pb.decode("play.Card", pb.encode("play.Card", {suit = 7})).suit, 7))"},
      {"proto2 alike, single and repeated", R"(
        local single = pb.encode("legacy.Old", {kind = 7, id = 1, name = "n"})
        eq(pb.tohex(single), "08 01 12 01 6E 18 07", "single, in number order")
        eq(pb.decode("legacy.Old", single).kind, 7, "kind")
        pb.option("use_default_values")
        eq(pb.decode("legacy.Old", single).kind, 7, "no default over it")
        pb.option("auto_default_values")
        local repeated = pb.encode("legacy.Old", {id = 1, kinds = {1, 9, 2}, plain = 3})
        eq(pb.tohex(repeated), "08 01 28 01 28 02 28 09 30 03", "undefined numbers follow the defined ones of their field")
        local o = pb.decode("legacy.Old", repeated)
        eq(table.concat(o.kinds, ","), "A,B,9", "kinds"))"},
      {"aliases decode to the last name given for the value", R"(
        eq(pb.decode("play.Numbers", pb.encode("play.Numbers", {level = "HIGH"})).level, "TOP")
        eq(pb.enum("play.Level", 1), "TOP", "enum by number")
        eq(pb.enum("play.Level", "HIGH"), 1, "enum by name")
        eq(pb.enum("play.Level", "NONE"), nil, "unknown name")
        eq(pb.enum("play.Level", 5), nil, "unknown number"))"},
      {"fields of an enum iterate name, value pairs", R"(
        local seen = {}
        for name, value in pb.fields("play.Level") do seen[#seen + 1] = name .. "=" .. value end
        eq(table.concat(seen, ","), "LOW=0,BASE=0,HIGH=1,TOP=1"))"},
      {"an unknown value name is an error", R"(
        fails("has no value 'CLUBS'", pb.encode, "play.Card", {suit = "CLUBS"}))"},
  });
}

TEST_F(PbTest, IntegersAndSixtyFourBitStrings) {
  // Integers are cut to the width of the field: 2^31 becomes -2147483648 in an int32, 2^32 + 5
  // becomes 5, and -1 becomes 4294967295 in a uint32. Fractions are dropped toward zero, so -3.9
  // gives -3. A bool takes numbers, with 0 as false and therefore not written. Strings may be
  // decimal or, behind "#", also hexadecimal, and they work as map keys too. 2^64 - 2048 is the
  // largest double below 2^64.
  ExpectProtocBytes({
      {"play.Numbers", "{i32 = 2^31}", "i32: -2147483648"},
      {"play.Numbers", "{i32 = 2^32 + 5, sf32 = 2^31 + 1}", "i32: 5 sf32: -2147483647"},
      {"play.Numbers", "{u32 = -1, f32 = -2}", "u32: 4294967295 f32: 4294967294"},
      {"play.Numbers", "{i32 = 3.9, s32 = -3.9}", "i32: 3 s32: -3"},
      {"play.Numbers", "{on = 2}", "on: true"},
      {"play.Numbers", "{on = 0}", ""},
      {"play.Numbers", "{i64 = '#123', u64 = '#0x10', s64 = '#-5', f64 = '#0xFFFFFFFFFFFFFFFF', sf64 = '-7'}",
       "i64: 123 u64: 16 s64: -5 f64: 18446744073709551615 sf64: -7"},
      {"play.Numbers", "{many = {'#1', 2, '#0x3'}, by_id = {['#7'] = 'x'}}",
       "many: 1 many: 2 many: 3 by_id { key: 7 value: \"x\" }"},
      {"play.Numbers", "{i32 = '12', u32 = '#0x10', fl = '1.5', db = '0.25'}", "i32: 12 u32: 16 fl: 1.5 db: 0.25"},
      {"play.Numbers", "{u64 = 2^64 - 2048, i64 = -2^63}", "u64: 18446744073709549568 i64: -9223372036854775808"},
      {"play.Numbers", "{i64 = '#18446744073709551615', u64 = -1}", "i64: -1 u64: 18446744073709551615"},
  });
  // Each value shows something else: all 64 bits set, a negative beyond 32 bits (-2^40), and a 5
  // that stays a plain number in every mode.
  ProtocBytes("big", "play.Numbers", "u64: 18446744073709551615 i64: -1099511627776 f64: 5");
  // The same bytes are read in all three modes. In the string modes the sign goes in front of the
  // digits, so -2^40 reads "#-0x10000000000". Both kinds of strings encode back to the same bytes,
  // which makes them the way to carry a uint64 without its value turning negative.
  RunCases({
      {"number mode: uint64 above 2^63 is negative", R"(
        local n = pb.decode("play.Numbers", big)
        eq(n.u64, -1, "u64") eq(n.i64, -1099511627776, "i64") eq(n.f64, 5, "f64"))"},
      {"string mode: the full value, small values stay numbers", R"(
        pb.option("int64_as_string")
        local n = pb.decode("play.Numbers", big)
        eq(n.u64, "#18446744073709551615", "u64") eq(n.i64, "#-1099511627776", "i64") eq(n.f64, 5, "f64")
        eq(pb.encode("play.Numbers", n), big, "the strings encode back"))"},
      {"hex string mode", R"(
        pb.option("int64_as_hexstring")
        local n = pb.decode("play.Numbers", big)
        eq(n.u64, "#0xFFFFFFFFFFFFFFFF", "u64") eq(n.i64, "#-0x10000000000", "i64")
        eq(pb.encode("play.Numbers", n), big, "the strings encode back"))"},
      {"what is no number is an error", R"(
        fails("field 'i32' of '.play.Numbers' expects an integer, got string \"abc\"", pb.encode, "play.Numbers", {i32 = "abc"})
        fails("expects an integer, got string \"12x\"", pb.encode, "play.Numbers", {i64 = "12x"})
        fails("expects an integer", pb.encode, "play.Numbers", {i64 = 0/0})
        fails("expects a number, got boolean", pb.encode, "play.Numbers", {db = true})
        fails("expects a boolean, got string", pb.encode, "play.Numbers", {on = "yes"}))"},
  });
}

TEST_F(PbTest, LoadingInAnyOrder) {
  // Base has to be written first: top.proto goes into the same folder, and protoc needs the import
  // there even though it is left out of the set of Top.
  SeparateSet("BASE", "layer", "base.proto", kBaseProto);
  SeparateSet("TOP", "layer", "top.proto", kTopProto);  // without base.proto in its set
  // Three folders, because three files called same.proto cannot share one.
  SeparateSet("FIRST", "twin/a", "same.proto", kSameFirstProto);
  SeparateSet("SECOND", "twin/b", "same.proto", kSameSecondProto);
  SeparateSet("OTHER", "twin/c", "same.proto", kSameOtherProto);
  // These two include their imports, so both sets carry a copy of descriptor.proto and the second
  // load meets a file that is already known.
  SeparateSet("OPTS", "opts", "opts.proto", kOptionsProto, true);
  SeparateSet("MORE", "more", "more.proto", kMoreOptionsProto, true);
  // A load reports success, the bytes read and, on failure, the offset and the reason. In the
  // malformed case \10 is the tag of field 1 and \50 announces 50 bytes of which only 3 follow, so
  // the offset is the end of the intact set. Loading Top alone succeeds, but its type stays
  // unknown until Base arrives. Types loaded earlier survive a failed load, a repeated one and a
  // second file of the same name.
  RunCases({
      {"load gives true and the bytes read", R"(
        local f = io.open(SET, "rb") local bytes = f:read("*a") f:close()
        local ok, n = pb.load(bytes)
        eq(ok, true, "ok") eq(n, #bytes, "bytes read")
        eq(select(2, pb.load("")), 0, "an empty set"))"},
      {"malformed bytes give false and the offset reached", R"(
        local f = io.open(SET, "rb") local bytes = f:read("*a") f:close()
        local ok, at, why = pb.load(bytes .. "\10\50abc")
        eq(ok, false, "ok") eq(at, #bytes, "offset") assert(why:find("FileDescriptorSet"), why)
        local ok2, at2 = pb.load("\255\255")
        eq(ok2, false, "garbage") eq(at2, 0, "garbage offset")
        assert(pb.type("play.Card"), "loaded types stay"))"},
      {"a file whose import comes later resolves then", R"(
        pb.state(nil)
        assert(pb.loadfile(TOP))
        eq(pb.type("layer.Top"), nil, "waits for its import")
        assert(pb.loadfile(BASE))
        eq(pb.type("layer.Top"), ".layer.Top", "resolved")
        local t = pb.decode("layer.Top", pb.encode("layer.Top", {base = {id = 4}, name = "n"}))
        eq(t.base.id, 4, "base.id") eq(t.name, "n", "name"))"},
      {"a file name loaded again adds its types", R"(
        assert(pb.loadfile(FIRST))
        assert(pb.loadfile(SECOND))
        eq(pb.type("twin.First"), ".twin.First", "first") eq(pb.type("twin.Second"), ".twin.Second", "second")
        assert(pb.loadfile(FIRST), "the same file again")
        assert(pb.loadfile(OTHER), "the same name with another package")
        assert(pb.loadfile(OTHER), "and that again")
        eq(pb.type("other.Third"), ".other.Third", "third") eq(pb.type("twin.Second"), ".twin.Second", "second stays")
        eq(pb.decode("twin.Second", pb.encode("twin.Second", {b = "x"})).b, "x"))"},
      {"sets that carry descriptor.proto load next to each other", R"(
        assert(pb.loadfile(OPTS))
        assert(pb.loadfile(MORE))
        eq(pb.decode("opts.Tagged", pb.encode("opts.Tagged", {v = 3})).v, 3, "opts")
        eq(pb.decode("more.Heavy", pb.encode("more.Heavy", {w = "z"})).w, "z", "more")
        eq(pb.type("play.Card"), ".play.Card", "earlier types stay"))"},
      {"loadfile of a missing file", R"(
        local ok, err = pb.loadfile("/no/such/file.pb")
        eq(ok, false) assert(err:find("cannot open"), err))"},
  });
}

TEST_F(PbTest, TypeInformation) {
  // Names are accepted with or without the leading dot and returned with it. The iterator keeps no
  // state of its own: f(s, name) gives the type after that name, so a loop can resume anywhere.
  // pb.field returns name, number, type, default, label, oneof name and oneof index. The label
  // "packed" describes the encoding, so proto3 marks has it and proto2 xs does not, and a required
  // field is reported as "optional".
  RunCases({
      {"type gives full name, base name and kind", R"(
        local name, base, kind = pb.type("play.Counter")
        eq(name, ".play.Counter") eq(base, "Counter") eq(kind, "message")
        eq(select(3, pb.type(".play.Suit")), "enum", "enum")
        eq(select(3, pb.type("play.Counter.NamesEntry")), "map", "map")
        eq(pb.type("play.Nope"), nil, "unknown"))"},
      {"types is a stateless iterator", R"(
        local seen, order = {}, {}
        for name, base, kind in pb.types() do seen[name] = kind order[#order + 1] = name end
        eq(seen[".play.Counter"], "message") eq(seen[".play.Level"], "enum") eq(seen[".legacy.Old.Kind"], "enum")
        eq(seen[".game.Hand.ChipsEntry"], "map")
        local f, s, c = pb.types()
        eq(f(s, order[2]), order[3], "resumes after any name")
        eq(f(s, order[#order]), nil, "ends"))"},
      {"field by name and by number", R"(
        local name, number, t, default, label, oneof, index = pb.field("play.Counter", 9)
        eq(name, "num") eq(number, 9) eq(t, "int32") eq(default, nil) eq(label, "optional")
        eq(oneof, "choice") eq(index, 0, "oneof index")
        eq(pb.field("play.Counter", "num"), "num", "by name")
        eq(select(3, pb.field("play.Counter", "card")), ".play.Card", "message type name")
        eq(select(6, pb.field("play.Counter", "bonus")), "_bonus", "synthetic oneof")
        eq(pb.field("play.Counter", "nope"), nil, "unknown field") eq(pb.field("play.Counter", 99), nil, "unknown number"))"},
      {"defaults as the schema writes them; labels", R"(
        eq(select(4, pb.field("legacy.Old", "name")), "anon", "string default")
        eq(select(4, pb.field("legacy.Old", "rate")), "1.5", "double default")
        eq(select(4, pb.field("legacy.Old", "kind")), "B", "enum default")
        eq(select(4, pb.field("legacy.Old", "plain")), nil, "no default")
        eq(select(5, pb.field("legacy.Old", "id")), "optional", "required")
        eq(select(5, pb.field("play.Counter", "marks")), "packed", "packed")
        eq(select(5, pb.field("play.Counter", "cards")), "repeated", "repeated")
        eq(select(5, pb.field("legacy.Old", "xs")), "repeated", "proto2 repeated"))"},
      {"fields iterates in declaration order", R"(
        local order = {}
        for name, number, t in pb.fields("play.Card") do order[#order + 1] = name .. number .. t end
        eq(table.concat(order, ","), "suit1.play.Suit,rank2int32"))"},
      {"unknown types give nil", R"(
        eq(pb.field("play.Nope", "a"), nil, "field") eq(pb.fields("play.Nope"), nil, "fields"))"},
  });
}

TEST_F(PbTest, Clear) {
  // Encoded once by protoc before the cases run. It holds fields that the cases then clear, so
  // decoding has to step over data whose type is gone.
  ProtocBytes("full", "play.Counter", "count: 2 label: \"x\" card { rank: 1 } cards { rank: 2 }");
  // Clearing a type also takes away the fields of that type in other messages: Counter loses card
  // and cards, while count still works. What remains is "\8\2", the tag of field 1 and the value
  // 2. Loading the set again restores cleared types and single fields alike.
  RunCases({
      {"clear(type) drops the type and the fields of that type", R"(
        pb.clear("play.Card")
        eq(pb.type("play.Card"), nil, "type") eq(pb.field("play.Counter", "card"), nil, "field")
        fails("unknown message type", pb.encode, "play.Card", {})
        eq(pb.encode("play.Counter", {count = 2, card = {rank = 1}}), "\8\2", "encode drops it")
        local c = pb.decode("play.Counter", full)
        eq(c.card, nil, "decode drops it") eq(c.cards, nil, "and the arrays of it") eq(c.count, 2, "count"))"},
      {"clear(type, field) drops one field", R"(
        pb.clear("play.Counter", "label")
        eq(pb.field("play.Counter", "label"), nil, "field")
        eq(pb.encode("play.Counter", {count = 2, label = "x"}), "\8\2", "encode")
        eq(pb.decode("play.Counter", full).label, nil, "decode"))"},
      {"clear() drops all", R"(
        pb.clear()
        eq(pb.type("play.Counter"), nil) eq(pb.types()(nil, nil), nil, "no types")
        assert(pb.loadfile(SET))
        eq(pb.type("play.Card"), ".play.Card", "loadable again"))"},
      {"loading again brings a cleared type back", R"(
        pb.clear("play.Card") pb.clear("play.Counter", "label")
        assert(pb.loadfile(SET))
        eq(pb.type("play.Card"), ".play.Card") eq(pb.field("play.Counter", "label"), "label"))"},
  });
}

TEST_F(PbTest, DefaultsAndMetatables) {
  // pb.defaults returns one table per type and the same one each time. A table given by the script
  // takes its place until nil clears it, and then the zero values are computed again. With
  // use_default_metatable a decoded message gets its defaults through __index: rank reads 9 while
  // rawget finds nothing. The names *array and *map stand for no type; their tables become the
  // metatables of decoded arrays and maps, also of the empty ones filled in as defaults.
  RunCases({
      {"proto2: the fields with an explicit default", R"(
        local d = pb.defaults("legacy.Old")
        eq(d.name, "anon") eq(d.kind, "B") eq(d.rate, 1.5) eq(d.id, nil, "id") eq(d.plain, nil, "plain")
        eq(pb.defaults("legacy.Old"), d, "the same table each time"))"},
      {"proto3: the zero values", R"(
        local d = pb.defaults("play.Counter")
        eq(d.count, 0) eq(d.suit, "SUIT_NONE") eq(d.label, "") eq(d.bonus, nil, "bonus") eq(d.num, nil, "num"))"},
      {"a table set by the script serves the default metatable; nil clears it", R"(
        local mine = {rank = 9}
        pb.defaults("play.Card", mine)
        eq(pb.defaults("play.Card"), mine, "set")
        pb.option("use_default_metatable")
        local c = pb.decode("play.Card", "")
        eq(c.rank, 9, "through the metatable") eq(rawget(c, "rank"), nil, "not in the table")
        pb.defaults("play.Card", nil)
        eq(pb.defaults("play.Card").rank, 0, "computed again"))"},
      {"*array and *map give the metatables of decoded arrays and maps", R"(
        local array, map = {}, {}
        eq(pb.defaults("*array", array), nil, "none before")
        pb.defaults("*map", map)
        eq(pb.defaults("*array"), array, "read back")
        local c = pb.decode("play.Counter", pb.encode("play.Counter", {marks = {1}, names = {a = 1}}))
        eq(getmetatable(c.marks), array, "array") eq(getmetatable(c.names), map, "map")
        eq(getmetatable(c.cards), array, "a default array too"))"},
      {"an unknown type is an error", R"(
        fails("unknown message type 'play.Nope'", pb.defaults, "play.Nope"))"},
  });
}

TEST_F(PbTest, Extensions) {
  // An extension can be given by its short name or by its full name, level or legacy.level.
  // protoc's text format needs the full name in brackets.
  ExpectProtocBytes({
      {"legacy.Old", "{id = 1, level = 5, notes = {'a', 'b'}}",
       "id: 1 [legacy.level]: 5 [legacy.notes]: \"a\" [legacy.notes]: \"b\""},
      {"legacy.Old", "{id = 1, ['legacy.level'] = 6}", "id: 1 [legacy.level]: 6"},
  });
  // Decoding uses the short names, and pb.field and pb.fields treat extensions like fields of the
  // extended message, with their own numbers from 100 on.
  RunCases({
      {"decoded by their names and seen by field", R"(
        local o = pb.decode("legacy.Old", pb.encode("legacy.Old", {id = 1, level = 5, notes = {"a"}}))
        eq(o.level, 5, "level") eq(o.notes[1], "a", "notes")
        local name, number, t = pb.field("legacy.Old", "level")
        eq(name, "level") eq(number, 100) eq(t, "int32")
        eq(pb.field("legacy.Old", 101), "notes", "by number")
        local seen = {}
        for name in pb.fields("legacy.Old") do seen[name] = true end
        assert(seen.level and seen.notes, "fields lists them"))"},
  });
}

TEST_F(PbTest, DecodeIntoATable) {
  // Keys that are not fields are left alone. Fields missing from the bytes are set to their zero
  // value, so count goes from 5 to 0 and marks is emptied, but card keeps its old content because
  // sub-messages get no default under these options. A caller that reuses tables has to expect
  // that. In the enum case the result is "9" and not "A,9": the array starts anew even if the
  // bytes hold only undefined numbers.
  RunCases({
      {"fills and returns the given table", R"(
        local t = {keep = 1}
        local r = pb.decode("play.Card", pb.encode("play.Card", {rank = 4}), t)
        eq(r, t, "the same table") eq(t.keep, 1, "keep") eq(t.rank, 4, "rank") eq(t.suit, "SUIT_NONE", "default"))"},
      {"a reused table gets the zero values of the fields the bytes leave out", R"(
        local t = pb.decode("play.Counter", pb.encode("play.Counter", {count = 5, marks = {1}, card = {rank = 1}}))
        pb.decode("play.Counter", pb.encode("play.Counter", {label = "x"}), t)
        eq(t.count, 0, "count") eq(#t.marks, 0, "marks") eq(t.label, "x", "label")
        eq(t.card.rank, 1, "what the options leave out stays"))"},
      {"without default values the table keeps what it held", R"(
        pb.option("no_default_values")
        eq(pb.decode("play.Card", "", {rank = 7}).rank, 7))"},
      {"undefined proto2 enum numbers start a new array", R"(
        local t = pb.decode("legacy.Old", pb.encode("legacy.Old", {id = 1, kinds = {1}}))
        pb.decode("legacy.Old", pb.encode("legacy.Old", {id = 1, kinds = {9}}), t)
        eq(table.concat(t.kinds, ","), "9"))"},
      {"anything but a table is an error", R"(
        fails("table expected", pb.decode, "play.Card", "", "x"))"},
  });
}

TEST_F(PbTest, Options) {
  // The byte strings follow from tag = number * 8 + wire type: label is 7 * 8 + 2 = 58, the float
  // fl is 11 * 8 + 5 = 93, and cards is 13 * 8 + 2 = 106, or 6A. encode_default_values writes only
  // zeros that the table contains. With decode_default_message a Tree gets one child and no
  // grandchild, since a type that contains itself would otherwise never end. encode_order changes
  // nothing here, because fields are in number order without it too.
  RunCases({
      {"enum_as_value", R"(
        pb.option("enum_as_value")
        eq(pb.decode("play.Card", pb.encode("play.Card", {suit = "SPADES"})).suit, 2)
        pb.option("enum_as_name")
        eq(pb.decode("play.Card", pb.encode("play.Card", {suit = 2})).suit, "SPADES"))"},
      {"no_default_values", R"(
        pb.option("no_default_values")
        eq(next(pb.decode("play.Counter", "")), nil))"},
      {"use_default_values: every scalar, proto2 too", R"(
        pb.option("use_default_values")
        local o = pb.decode("legacy.Old", "")
        eq(o.name, "anon") eq(o.kind, "B") eq(o.id, 0, "id") eq(o.plain, 0, "plain") eq(o.xs, nil, "arrays only on request")
        eq(pb.decode("play.Counter", "").bonus, 0, "proto3 optional"))"},
      {"use_default_metatable", R"(
        pb.option("use_default_metatable")
        local c = pb.decode("play.Counter", "")
        eq(rawget(c, "count"), nil, "raw") eq(c.count, 0, "through the metatable")
        eq(getmetatable(c).__index, pb.defaults("play.Counter")))"},
      {"decode_default_array", R"(
        pb.option("decode_default_array")
        eq(type(pb.decode("legacy.Old", "").xs), "table", "proto2 arrays")
        pb.option("no_decode_default_array") pb.option("no_default_values")
        eq(pb.decode("play.Counter", "").marks, nil, "off"))"},
      {"decode_default_message", R"(
        pb.option("decode_default_message")
        eq(pb.decode("play.Counter", "").card.rank, 0, "card")
        local t = pb.decode("play.Tree", "")
        eq(type(t.child), "table", "child") eq(t.child.child, nil, "a type that contains itself stops")
        pb.option("no_decode_default_message")
        eq(pb.decode("play.Counter", "").card, nil, "off"))"},
      {"encode_default_values writes given zero values", R"(
        pb.option("encode_default_values")
        eq(pb.encode("play.Counter", {count = 0}), "\8\0", "count")
        eq(pb.encode("play.Counter", {label = ""}), "\58\0", "label")
        eq(pb.encode("play.Numbers", {fl = 0}), "\93\0\0\0\0", "float")
        eq(pb.tohex(pb.encode("play.Counter", {bonus = 1, count = 0})), "08 00 10 01", "in number order")
        eq(pb.tohex(pb.encode("play.Counter", {count = 2, cards = {{suit = 1, rank = 0}}})), "08 02 6A 04 08 01 10 00",
           "in sub-messages too")
        pb.option("no_encode_default_values")
        eq(pb.encode("play.Counter", {count = 0}), "", "off"))"},
      {"encode_order keeps number order", R"(
        local plain = pb.encode("play.Counter", {text = "t", count = 3, marks = {1}})
        pb.option("encode_order")
        eq(pb.encode("play.Counter", {text = "t", count = 3, marks = {1}}), plain))"},
      {"an unknown option is an error", R"(
        fails("unknown option 'fast'", pb.option, "fast"))"},
  });
}

// With a given zero value kept, the rest of the message is still protoc's,
// with the zero value in the place of its number.
TEST_F(PbTest, EncodeDefaultValuesKeepsProtocBytesAround) {
  // The text is cut around the delta line, and the three pieces are joined as bytes. This works
  // because protoc writes in number order, and in the text all fields before delta have lower
  // numbers and all after it higher ones.
  const std::string text(kHandText);
  const std::size_t delta = text.find("delta:");
  const std::size_t afterDelta = text.find('\n', delta) + 1;
  // 0x50 is the tag of field 10 as a varint (10 * 8 + 0), followed by the value 0. protoc leaves
  // out a zero sint32 of its own accord, so these two bytes are written by hand.
  const std::string expected = ProtocEncode("game.Hand", text.substr(0, delta)) + std::string("\x50\x00", 2) +
                               ProtocEncode("game.Hand", text.substr(afterDelta));
  Run("pb.option('encode_default_values')");
  // The assignment replaces the -64 from the table. All other values are nonzero or have presence,
  // so the option has no further effect on the message.
  EXPECT_EQ(LuaBytes(std::string("local hand = ") + kHandLua + " hand.delta = 0 bytes = pb.encode('game.Hand', hand)"),
            expected);
}

TEST_F(PbTest, Hooks) {
  // An encode hook receives the value before it is checked, so it may turn a plain number into a
  // Card or an unknown word into an enum name. A hook that returns nothing leaves the value as it
  // is, as for {rank = 2}. Hooks also run for the outermost message, which is why 7 alone encodes
  // as a Card.
  ExpectProtocBytes(
      {
          {"play.Counter", "{card = 5}", "card { rank: 5 }"},
          {"play.Counter", "{card = {rank = 2}}", "card { rank: 2 }"},
          {"play.Counter", "{suit = 'hearts'}", "suit: HEARTS"},
          {"play.Card", "7", "rank: 7"},
      },
      R"(
        pb.option("enable_enchooks")
        pb.encode_hook("play.Card", function(v) if type(v) == "number" then return {rank = v} end end)
        pb.encode_hook("play.Suit", function(v) if v == "hearts" then return "HEARTS" end end)
      )");
  // pb.hook returns the previous hook, reads it when no function is given and clears it on an
  // explicit nil. Changing the types is refused while a decode runs, because the decode still uses
  // them. Swapping the state is allowed: the running decode holds on to the state it began with,
  // so the hook is called for both cards even though the first call replaced the state and
  // collected garbage.
  RunCases({
      {"a decode hook sees each decoded message and its return replaces it", R"(
        pb.option("enable_hooks")
        local function mark(t) t.seen = true return t end
        eq(pb.hook("play.Card", mark), nil, "no previous hook")
        local c = pb.decode("play.Counter", pb.encode("play.Counter", {card = {rank = 1}, cards = {{}, {}}}))
        assert(c.card.seen and c.cards[1].seen and c.cards[2].seen, "each card")
        eq(pb.hook("play.Card", function(t) return "card" .. t.rank end), mark, "the previous hook")
        eq(pb.decode("play.Counter", pb.encode("play.Counter", {card = {rank = 3}})).card, "card3", "replaced")
        eq(pb.hook("play.Card"), pb.hook("play.Card"), "reading keeps it")
        pb.hook("play.Card", nil)
        eq(pb.hook("play.Card"), nil, "cleared"))"},
      {"hooks run only when enabled", R"(
        pb.hook("play.Card", function() error("called") end)
        pb.encode_hook("play.Card", function() error("called") end)
        eq(pb.decode("play.Card", pb.encode("play.Card", {rank = 1})).rank, 1))"},
      {"a failing hook is an error naming the type", R"(
        pb.option("enable_hooks") pb.option("enable_enchooks")
        pb.hook("play.Card", function() error("boom") end)
        fails("the hook of '.play.Card' failed: ", pb.decode, "play.Counter", pb.encode("play.Counter", {card = {}}))
        pb.encode_hook("play.Card", function() error("bang") end)
        fails("the encode hook of '.play.Card' failed: ", pb.encode, "play.Counter", {card = {}}))"},
      {"a hook cannot drop the types under a running decode", R"(
        pb.option("enable_hooks")
        pb.hook("play.Card", function(t) pb.clear() return t end)
        fails("cannot change while an encode or decode runs", pb.decode, "play.Card", "")
        eq(pb.type("play.Card"), ".play.Card", "still loaded"))"},
      {"a decode goes on with the state it began with when a hook swaps it", R"(
        pb.option("enable_hooks")
        local calls = 0
        pb.hook("play.Card", function(t) calls = calls + 1 pb.state(nil) collectgarbage() return t end)
        local c = pb.decode("play.Counter", pb.encode("play.Counter", {cards = {{rank = 1}, {rank = 2}}}))
        eq(c.cards[2].rank, 2, "decoded") eq(calls, 2, "the first state's hook for each card")
        eq(pb.type("play.Card"), nil, "the new state is empty"))"},
      {"an unknown type is an error", R"(
        fails("unknown message type 'play.Nope'", pb.hook, "play.Nope", print)
        fails("unknown message or enum type", pb.encode_hook, "play.Nope", print))"},
  });
}

TEST_F(PbTest, States) {
  // pb.state() reads the current database, while an argument installs another and returns the old
  // one. nil installs an empty one. As the database is an ordinary Lua value, the script keeps it
  // alive by holding it and a dropped one is collected. Options are not tested as part of a state,
  // but hooks and defaults travel with it.
  RunCases({
      {"state swaps the type database", R"(
        local s = pb.state()
        eq(type(s), "userdata")
        eq(pb.state(nil), s, "returns the old")
        eq(pb.type("play.Counter"), nil, "starts empty")
        local empty = pb.state(s)
        eq(pb.type("play.Counter"), ".play.Counter", "back")
        eq(pb.state(), s, "current")
        pb.state(empty)
        eq(pb.type("play.Counter"), nil, "the empty one again"))"},
      {"hooks and defaults belong to a state", R"(
        pb.defaults("play.Card", {rank = 1})
        local s = pb.state(nil)
        assert(pb.loadfile(SET))
        eq(pb.defaults("play.Card").rank, 0, "the new state's own")
        pb.state(s)
        eq(pb.defaults("play.Card").rank, 1, "the old one's"))"},
      {"a dropped state is collected; something else is refused", R"(
        for i = 1, 3 do pb.state(nil) assert(pb.loadfile(SET)) end
        collectgarbage()
        eq(pb.type("play.Card"), ".play.Card")
        fails("bad argument #1", pb.state, "x"))"},
  });
}

TEST_F(PbTest, PackUnpackAndHelpers) {
  // pack takes its values in the order of the field numbers, and nil skips a field. In the second
  // case 4 goes to count, bonus is left out and {1, 2} goes to marks.
  ExpectProtocBytes({
      {"play.Card", "pb.decode('play.Card', pb.pack('play.Card', 'HEARTS', 12))", "suit: HEARTS rank: 12"},
      {"play.Counter", "pb.decode('play.Counter', pb.pack('play.Counter', 4, nil, {1, 2}))",
       "count: 4 marks: 1 marks: 2"},
  });
  ProtocBytes("card", "play.Card", "suit: SPADES rank: 12");
  // unpack is the reverse and gives a single value per field, in number order or for the names
  // asked for. Passing more values than the type has fields is refused instead of ignored. tohex
  // separates bytes by spaces, and fromhex skips white space, so its input may span lines.
  // pb.result takes a start position that counts from the end when negative.
  RunCases({
      {"pack gives protoc's bytes", R"(
        eq(pb.pack("play.Card", "SPADES", 12), card))"},
      {"unpack gives the fields in number order, or the named ones", R"(
        local suit, rank = pb.unpack(card, "play.Card")
        eq(suit, "SPADES") eq(rank, 12)
        eq(select("#", pb.unpack(card, "play.Card")), 2, "one value per field")
        eq(pb.unpack(card, "play.Card", "rank"), 12, "named"))"},
      {"more values than fields is an error", R"(
        fails("has 2 fields, got 3 values", pb.pack, "play.Card", 1, 2, 3))"},
      {"tohex, fromhex, result", R"(
        eq(pb.tohex("\1\171\0"), "01 AB 00") eq(pb.tohex("\1\171\0", 2, 2), "AB", "a range")
        eq(pb.fromhex("01 ab\n00"), "\1\171\0")
        fails("not a hex digit", pb.fromhex, "0g") fails("odd number", pb.fromhex, "abc")
        eq(pb.result("abc"), "abc") eq(pb.result("abc", 2), "bc") eq(pb.result("abc", -1), "c"))"},
      {"typefmt both ways", R"(
        eq(pb.typefmt("int32"), "i") eq(pb.typefmt("sfixed64"), "Y") eq(pb.typefmt("i"), "int32")
        eq(pb.typefmt("nope"), nil))"},
  });
}

// Kept over the common module: clear errors for bad values, proto3 text
// checked as UTF-8, malformed wire data and schemas refused with a reason.
TEST_F(PbTest, BadInputRaisesClearErrors) {
  struct ErrorCase {
    // A Lua chunk that must raise an error. The text below is searched for in the message as it
    // stands, so it can be just the telling part.
    const char* code;
    const char* error;
  };
  // The wire cases, byte by byte: '\8' is the tag of suit with no value behind it, and '\10\1\255'
  // is a player of length 1 whose single byte is not UTF-8. The character '{' is 123 = 15 * 8 + 3,
  // the start of a group with number 15, and '|' is 124, its end. In the ratio case 0/0 > 1 is
  // false, so a boolean reaches a number field. The table that contains itself has to end in an
  // error, not in endless recursion.
  const ErrorCase cases[] = {
      {"pb.encode('game.Nope', {})", "unknown message type 'game.Nope'"},
      {"pb.decode('game.Nope', '')", "unknown message type 'game.Nope'"},
      {"pb.encode('game.Hand', {player = 5})", "field 'player' of '.game.Hand' expects a string, got number"},
      {"pb.encode('game.Hand', {player = '\\255'})", "expects UTF-8 text"},
      {"pb.encode('game.Hand', {big = '12x'})", "expects an integer"},
      {"pb.encode('game.Hand', {ratio = 0/0 > 1})", "expects a number"},
      {"pb.encode('game.Hand', {scores = 3})", "expects a table (array)"},
      {"pb.encode('game.Hand', {scores = {1, 'x'}})", "expects an integer, got string"},
      {"pb.encode('game.Hand', {chips = {pot = 'lots'}})", "field 'value'"},
      {"pb.encode('game.Hand', {last = 'card'})", "field 'last' of '.game.Hand' expects a table (message), got string"},
      {"pb.encode('game.Hand', 'hand')", "'.game.Hand' expects a table, got string"},
      {"local n = {}; n.child = n; pb.encode('game.Node', n)", "nested too deep"},
      {"pb.decode('game.Hand', '\\255\\255\\255')", "not a valid '.game.Hand' message"},
      {"pb.decode('game.Card', '\\8')", "not a valid '.game.Card' message"},
      {"pb.decode('game.Hand', '\\10\\1\\255')", "not a valid '.game.Hand' message"},  // proto3 text that is no UTF-8
      // Hostile nesting from the wire: a self-containing message 3000 deep,
      // and 100,000 unknown groups inside each other.
      {R"(local function varint(n)
            local out = {}
            repeat
              local b = n % 128
              n = (n - b) / 128
              out[#out + 1] = string.char(n > 0 and b + 128 or b)
            until n == 0
            return table.concat(out)
          end
          local bytes = '\16\1'
          for _ = 1, 3000 do bytes = '\10' .. varint(#bytes) .. bytes end
          pb.decode('game.Node', bytes))",
       "not a valid '.game.Node' message"},
      {"pb.decode('game.Card', string.rep('{', 100000) .. string.rep('|', 100000))",
       "not a valid '.game.Card' message"},
      {"pb.enum('game.Nope', 1)", "unknown enum type 'game.Nope'"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.code);
    try {
      // Run throws on a Lua error, so the next line is reached only if the bad input was accepted.
      Run(c.code);
      ADD_FAILURE() << "no error";
    } catch (const LuaFramework::LuaException& error) {
      EXPECT_NE(error.message().find(c.error), std::string::npos) << error.message();
    }
  }
  // Well-formed UTF-8 passes, also at the edges of the ranges.
  Run(R"(
    for _, text in ipairs({"", "plain", "\195\169", "\226\130\172", "\240\159\130\161", "\244\143\191\191"}) do
      assert(pb.decode("game.Hand", pb.encode("game.Hand", {player = text})).player == text)
    end
    for _, bad in ipairs({"\192\175", "\224\128\175", "\237\160\128", "\244\144\128\128", "\226\130"}) do
      assert(not pcall(pb.encode, "game.Hand", {player = bad}), "refused: " .. bad:byte(1))
    end
    assert(pb.encode("game.Hand", {token = "\255\254"}))  -- bytes fields take anything
  )");
  // Every cut of a valid message decodes or is refused with the reason.
  ProtocBytes("handBytes", "game.Hand", kHandText);
  // A cut that falls between two fields leaves a shorter but valid message, so both outcomes are
  // allowed. An error with any other text fails the loop.
  Run(R"(
    for i = 0, #handBytes - 1 do
      local ok, err = pcall(pb.decode, "game.Hand", handBytes:sub(1, i))
      assert(ok or tostring(err):find("not a valid '.game.Hand' message", 1, true), tostring(err))
    end
  )");
  // The module is still usable afterwards.
  Run("assert(pb.decode('game.Card', pb.encode('game.Card', {rank = 4})).rank == 4)");
}

// Descriptor sets that protoc would never write, built with pb itself from
// descriptor.proto's own types: libprotobuf's validation refuses them.
TEST_F(PbTest, InvalidSchemasAreRefusedWithTheReason) {
  // The imports are included to bring in google.protobuf.FileDescriptorSet, so the cases can write
  // a schema as a Lua table and encode it.
  SeparateSet("OPTS", "opts", "opts.proto", kOptionsProto, true);
  Run("assert(pb.loadfile(OPTS))");
  // Each case loads OPTS again, because fresh() has replaced the state that the load above went
  // into. The set is all or nothing: the valid file ahead of the bad one leaves no type behind.
  // The offset is where the bad file begins, which equals the length of a set holding only the
  // good one.
  RunCases({
      {"an unknown field type", R"(
        assert(pb.loadfile(OPTS))
        local good = {name = "good.proto", package = "good", message_type = {{name = "G"}}}
        local bad = {name = "bad.proto", package = "bad", message_type = {{name = "M", field = {{name = "x", number = 1,
          label = "LABEL_OPTIONAL", type = "TYPE_MESSAGE", type_name = ".bad.Missing"}}}}}
        local set = pb.encode("google.protobuf.FileDescriptorSet", {file = {good, bad}})
        local ok, at, why = pb.load(set)
        eq(ok, false) assert(why:find("bad.Missing", 1, true), why)
        eq(at, #pb.encode("google.protobuf.FileDescriptorSet", {file = {good}}), "offset of the bad file")
        eq(pb.type("good.G"), nil, "nothing of the set loaded") eq(pb.type("play.Card"), ".play.Card", "the rest stays"))"},
      {"two fields with one number", R"(
        assert(pb.loadfile(OPTS))
        local field = {name = "x", number = 1, label = "LABEL_OPTIONAL", type = "TYPE_INT32"}
        local twin = {name = "y", number = 1, label = "LABEL_OPTIONAL", type = "TYPE_INT32"}
        local ok, _, why = pb.load(pb.encode("google.protobuf.FileDescriptorSet", {file = {{name = "dup.proto",
          message_type = {{name = "D", field = {field, twin}}}}}}))
        eq(ok, false) assert(why:find("already been used", 1, true), why))"},
  });
}

// The API listing names every function of the module, and nothing else.
TEST_F(PbTest, ApiListingNamesEveryFunction) {
  // A set, so the names come out sorted and the order of the listing does not matter.
  std::set<std::string> listed;
  for (const auto& function : LuaFramework::PbFunctionSignatures()) listed.insert(function.name);
  // pairs gives no fixed order, so the Lua side is sorted as well. names ends up as one string,
  // which Global can read and which shows the differing name when the comparison fails.
  Run("names = {} for name, value in pairs(pb) do if type(value) == 'function' then names[#names + 1] = name end end "
      "table.sort(names) names = table.concat(names, ',')");
  std::string expected;
  // Joined like table.concat does it, with a comma only between names. Comparing whole strings
  // catches a name missing on either side.
  for (const std::string& name : listed) expected += (expected.empty() ? "" : ",") + name;
  EXPECT_EQ(Global("names"), expected);
}

}  // namespace
}  // namespace script_testing
