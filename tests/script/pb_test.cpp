// The "pb" module against protoc, the independent encoder: bytes the module
// encodes equal what protoc encodes from the same message in text form, and
// the module decodes what protoc encodes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "script_world.h"

namespace script_testing {
namespace {

// Node refers to itself so that a Lua table containing itself can drive the nesting limit in
// BadInputRaisesClearErrors. The scalar fields cover different wire forms: plain varints, zigzag
// for sint32 and four fixed bytes for fixed32. proto3 packs repeated numbers by default, which is
// why TypeAndFieldQueries expects the label "packed" for scores but "repeated" for cards.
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

// proto2 adds what the other schema cannot express: a required field, explicit defaults and an
// enum whose first value is 1 instead of 0. Without a packed option, proto2 writes a tag before
// each element of xs.
constexpr const char* kLegacyProto = R"(syntax = "proto2";
package legacy;
message Old {
  enum Kind { A = 1; B = 2; }
  required int32 id = 1;
  optional string name = 2 [default = "anon"];
  optional Kind kind = 3 [default = B];
  repeated sfixed64 xs = 4;
}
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

// Some values are spelled differently from the text form on purpose: the second card gives its
// suit as the number 2, which is SPADES, and big is a string because 2^64 - 2048 does not fit a
// signed 64-bit integer. Lua escapes are decimal where protoc's are octal, so \255 here is \377
// there. Each map holds one entry, so the iteration order of a Lua table cannot change the encoded
// bytes.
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

// Every test gets both schemas compiled by protoc into one descriptor set and a new script host
// with that set loaded. The tests therefore need protoc on the shell's path.
class PbTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    proto = temp / "proto";
    std::filesystem::create_directories(proto);
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before protoc reads it.
    std::ofstream(proto / "game.proto") << kGameProto;
    std::ofstream(proto / "legacy.proto") << kLegacyProto;
    // Both schemas go into a single set, so one loadfile makes the game and legacy packages known.
    // A failed assertion here leaves SetUp and the test body does not run.
    ASSERT_EQ(Protoc("--include_imports --descriptor_set_out=" + (temp / "set.pb").string() + " game.proto legacy.proto"), 0);
    // The host has to exist before the first Run, which works on the VM of the current LuaModule
    // instance. pb is assigned as a global so that later chunks can use it without another
    // require.
    host = MakeHost();
    Run("pb = require 'pb'");
    Run("assert(pb.loadfile('" + (temp / "set.pb").string() + "'))");
  }

  // Changing into the schema folder lets callers name the .proto files without a path. The &&
  // makes the status nonzero when either the cd or protoc fails, so callers compare it with 0.
  int Protoc(const std::string& args) {
    const std::string command = "cd '" + proto.string() + "' && protoc -I. " + args;
    return std::system(command.c_str());
  }

  // The stream iterators copy every byte, including zeros and newlines, which formatted reading
  // would skip or split on. A file that cannot be opened gives an empty string.
  static std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  // protoc --encode of a text-format message.
  std::string ProtocEncode(const std::string& type, const std::string& text) {
    std::ofstream(temp / "in.txt") << text;
    // EXPECT is used because the ASSERT macros only work in functions returning void. After a
    // failed run the test goes on with whatever the output file holds.
    EXPECT_EQ(Protoc("--encode=" + type + " game.proto legacy.proto < '" + (temp / "in.txt").string() + "' > '" +
                     (temp / "out.bin").string() + "'"),
              0);
    return ReadBytes(temp / "out.bin");
  }

  // protoc --decode of bytes, as text format.
  std::string ProtocDecode(const std::string& type, const std::string& bytes) {
    std::ofstream(temp / "in.bin", std::ios::binary) << bytes;
    EXPECT_EQ(Protoc("--decode=" + type + " game.proto legacy.proto < '" + (temp / "in.bin").string() + "' > '" +
                     (temp / "out.txt").string() + "'"),
              0);
    return ReadBytes(temp / "out.txt");
  }

  // Runs `code` that assigns the global `bytes`; returns it.
  std::string LuaBytes(const std::string& code) {
    // The chunk must assign a global, since a local would be gone when Run returns. Global copies
    // by length, so encoded bytes containing zeros arrive whole.
    Run(code);
    return Global("bytes");
  }

  std::filesystem::path proto;
};

TEST_F(PbTest, EncodingMatchesProtoc) {
  const std::string ours = LuaBytes(std::string("bytes = pb.encode('game.Hand', ") + kHandLua + ")");
  EXPECT_EQ(ours, ProtocEncode("game.Hand", kHandText));
  // protoc reads our bytes back as the same message.
  const std::string text = ProtocDecode("game.Hand", ours);
  // The text is searched for two fields instead of being compared with kHandText, because protoc
  // prints in its own layout. The value of big would come out differently if it had been rounded
  // or treated as signed.
  EXPECT_NE(text.find("player: \"ann\""), std::string::npos) << text;
  EXPECT_NE(text.find("big: 18446744073709549568"), std::string::npos) << text;
}

TEST_F(PbTest, DecodingProtocBytesGivesTheTableBack) {
  const std::string bytes = ProtocEncode("game.Hand", kHandText);
  // The bytes travel as a call argument, which avoids escaping them inside Lua source. hand is a
  // global so that the next chunk and the final re-encoding can read it.
  Run("function Bytes(b) hand = pb.decode('.game.Hand', b) end");
  host->CallFunction("Bytes", {bytes});
  // Enum values come back as names, and the oneof member that was not sent, seat_no, is nil
  // instead of 0. The big literal equals 2^64 - 2048, which a double holds exactly, so the
  // comparison loses nothing.
  Run(R"(
    assert(hand.player == "ann")
    assert(#hand.cards == 2 and hand.cards[1].suit == "HEARTS" and hand.cards[2].rank == 1)
    assert(#hand.scores == 3 and hand.scores[2] == -7)
    assert(hand.chips.pot == 9007199254740000)
    assert(hand.token == "\0\1\255")
    assert(hand.ratio == 0.125 and hand.speed == 1.5 and hand.ready == true)
    assert(hand.big == 18446744073709549568)
    assert(hand.delta == -64 and hand.fx == 4294967295)
    assert(hand.seat_name == "north" and hand.seat_no == nil)
    assert(hand.last.suit == "SPADES" and hand.last.rank == 13)
    assert(hand.negative == -9007199254740000)
    assert(hand.seats[-2].suit == "HEARTS" and hand.seats[-2].rank == 5)
    assert(#hand.tags == 3 and hand.tags[2] == "" and hand.tags[3] == "\230\137\145\229\133\139")
  )");
  // Re-encoding what was decoded gives protoc's bytes again.
  EXPECT_EQ(LuaBytes(std::string("bytes = pb.encode('game.Hand', hand)")), bytes);
}

TEST_F(PbTest, Proto2DefaultsRequiredAndUnknownEnumValues) {
  // A required field is written even when it is 0, so the expected bytes are 2 for id and 9 for
  // each xs element, one tag byte plus eight value bytes: 20 in all.
  const std::string bytes = ProtocEncode("legacy.Old", "id: 0\nxs: -1\nxs: 5\n");
  EXPECT_EQ(LuaBytes("bytes = pb.encode('legacy.Old', {id = 0, xs = {-1, 5}})"), bytes);
  // Defaults are given only by pb.defaults. Decoding empty bytes adds none of them and does not
  // fail over the missing required id.
  Run(R"(
    local d = pb.defaults("legacy.Old")
    assert(d.name == "anon" and d.kind == "B" and d.id == 0, "defaults")
    local empty = pb.decode("legacy.Old", "")
    assert(next(empty) == nil, "nothing on the wire decodes to an empty table")
  )");
  EXPECT_THROW(Run("pb.encode('legacy.Old', {kind = 7})"), LuaFramework::LuaException);
}

// The UTF-8 lists near the end probe the limits: \244\143\191\191 is U+10FFFF, the last valid code
// point, and \244\144\128\128 is one past it. The other refused strings are two overlong forms,
// the surrogate U+D800 and a sequence cut short. An empty player decodes to nil because proto3
// does not write empty strings.
TEST_F(PbTest, BadInputRaisesClearErrors) {
  struct Case {
    const char* code;
    const char* error;
  };
  // 2^31 is one more than the largest int32. 0/0 > 1 compares NaN and yields false, so ratio
  // receives a boolean. A bad map value is reported under 'value', the field name inside a map
  // entry. In the decode case each byte has its continuation bit set, so the varint never ends.
  const Case cases[] = {
      {"pb.encode('game.Nope', {})", "unknown message type 'game.Nope'"},
      {"pb.decode('game.Nope', '')", "unknown message type 'game.Nope'"},
      {"pb.encode('game.Hand', {colour = 1})", "'.game.Hand' has no field 'colour'"},
      {"pb.encode('game.Hand', {[1] = 1})", "key that is not a field name"},
      {"pb.encode('game.Hand', {player = 5})", "field 'player' of '.game.Hand' expects a string, got number"},
      {"pb.encode('game.Hand', {player = '\\255'})", "expects UTF-8 text"},
      {"pb.encode('game.Hand', {ready = 1})", "expects a boolean"},
      {"pb.encode('game.Card', {rank = 1.5})", "field 'rank' of '.game.Card' expects an integer"},
      {"pb.encode('game.Card', {rank = 2^31})", "out of range"},
      {"pb.encode('game.Hand', {fx = -1})", "out of range"},
      {"pb.encode('game.Hand', {big = '-5'})", "expects an unsigned integer"},
      {"pb.encode('game.Hand', {big = '12x'})", "expects an integer"},
      {"pb.encode('game.Hand', {ratio = 0/0 > 1})", "expects a number"},
      {"pb.encode('game.Card', {suit = 'CLUBS'})", "has no value 'CLUBS'"},
      {"pb.encode('game.Hand', {scores = 3})", "expects a table (array)"},
      {"pb.encode('game.Hand', {scores = {1, 'x'}})", "expects an integer, got string"},
      {"pb.encode('game.Hand', {chips = {pot = 'lots'}})", "field 'value'"},
      {"pb.encode('game.Hand', {last = 'card'})", "expects a table (message)"},
      {"local n = {}; n.child = n; pb.encode('game.Node', n)", "nested too deep"},
      {"pb.decode('game.Hand', '\\255\\255\\255')", "not a valid '.game.Hand' message"},
      {"pb.enum('game.Nope', 1)", "unknown enum type 'game.Nope'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // A try block is used instead of EXPECT_THROW because the message has to be checked as well;
    // c.error needs to be only a part of it.
    try {
      Run(c.code);
      ADD_FAILURE() << "no error";
    } catch (const LuaFramework::LuaException& error) {
      EXPECT_NE(error.message().find(c.error), std::string::npos) << error.message();
    }
  }
  // Well-formed UTF-8 passes, also at the edges of the ranges.
  Run(R"(
    for _, text in ipairs({"", "plain", "\195\169", "\226\130\172", "\240\159\130\161", "\244\143\191\191"}) do
      assert(pb.decode("game.Hand", pb.encode("game.Hand", {player = text})).player == (text ~= "" and text or nil))
    end
    for _, bad in ipairs({"\192\175", "\224\128\175", "\237\160\128", "\244\144\128\128", "\226\130"}) do
      assert(not pcall(pb.encode, "game.Hand", {player = bad}), "refused: " .. bad:byte(1))
    end
    assert(pb.encode("game.Hand", {token = "\255\254"}))  -- bytes fields take anything
  )");
  // The module is still usable afterwards.
  Run("assert(pb.decode('game.Card', pb.encode('game.Card', {rank = 4})).rank == 4)");
}

// Loading reports failure by returning false and a message, not by raising a Lua error. The last
// assertion relies on the set that SetUp loaded.
TEST_F(PbTest, LoadReportsBadSetsWithoutLosingLoadedTypes) {
  Run(R"(
    local ok, err = pb.load("not a descriptor set")
    assert(ok == false and err:find("FileDescriptorSet"), tostring(err))
    local ok2, err2 = pb.loadfile("/no/such/file.pb")
    assert(ok2 == false and err2:find("cannot open"), tostring(err2))
    assert(pb.type("game.Hand") == ".game.Hand", "loaded types stay after a failed load")
  )");
}

// ChipsEntry is the nested message protoc generates for the map field chips, and the module
// reports its kind as "map". Unknown names give nil in these queries, whereas encoding with an
// unknown type raises an error. pb.enum works both ways, from name to number and from number to
// name.
TEST_F(PbTest, TypeAndFieldQueries) {
  Run(R"(
    local name, base, kind = pb.type("game.Hand")
    assert(name == ".game.Hand" and base == "Hand" and kind == "message")
    assert(select(3, pb.type(".game.Suit")) == "enum")
    assert(select(3, pb.type("game.Hand.ChipsEntry")) == "map")
    assert(pb.type("game.Nope") == nil)

    local n, number, t, default, label = pb.field("game.Hand", "scores")
    assert(n == "scores" and number == 3 and t == "int32" and default == nil and label == "packed", label)
    local _, _, ct, _, clabel = pb.field("game.Hand", "cards")
    assert(ct == ".game.Card" and clabel == "repeated")
    local _, _, _, _, _, oneof = pb.field("game.Hand", "seat_no")
    assert(oneof == "seat")
    assert(select(5, pb.field("legacy.Old", "id")) == "required")
    assert(pb.field("game.Hand", "nope") == nil)

    local order = {}
    for name, number in pb.fields("game.Card") do order[#order + 1] = name .. number end
    assert(table.concat(order, ",") == "suit1,rank2", table.concat(order, ","))

    local seen = {}
    for name, _, kind in pb.types() do seen[name] = kind end
    assert(seen[".game.Hand"] == "message" and seen[".game.Suit"] == "enum" and seen[".legacy.Old.Kind"] == "enum")

    assert(pb.enum("game.Suit", "SPADES") == 2)
    assert(pb.enum("game.Suit", 1) == "HEARTS")
    assert(pb.enum("game.Suit", 9) == nil)
  )");
}

// Clearing Card leaves Hand in place although Hand has fields of type Card.
TEST_F(PbTest, ClearDropsOneTypeOrAll) {
  Run(R"(
    pb.clear("game.Card")
    assert(pb.type("game.Card") == nil)
    assert(pb.type("game.Hand") ~= nil)
    assert(not pcall(pb.encode, "game.Card", {}))
    pb.clear()
    assert(pb.type("game.Hand") == nil)
  )");
  // The same host is used again, which shows that an emptied module accepts the set a second time.
  Run("assert(pb.loadfile('" + (temp / "set.pb").string() + "'))");
  Run("assert(pb.type('game.Card') == '.game.Card')");
}

}  // namespace
}  // namespace script_testing
