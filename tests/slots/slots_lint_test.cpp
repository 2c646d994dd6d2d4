// The authoring checks of slot boards: one table of broken boards and
// scripts, each with the line it must give, and the demo game's folder,
// which must pass clean.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "slots/SlotsLint.h"

namespace slots_tests {
namespace {

using nlohmann::json;

// Wraps the two component bodies in the smallest machine the checks accept, a board with one reel
// child. The reel's controller reference must match the board's id, or the two could not be
// paired.
json Board(json controller, json reel) {
  controller["type"] = "SlotsController";
  reel["type"] = "SlotsReel";
  reel["controller"] = {{"ref", "board"}};
  return {{"name", "Machine"},
          {"children",
           {{{"name", "Board"},
             {"id", "board"},
             {"components", {controller}},
             {"children", {{{"name", "Reel0"}, {"components", {reel}}}}}}}}};
}

// Points each symbol at the asset path "Cells/" plus its name, the same paths that LoadCell
// answers.
json Catalogue(std::initializer_list<const char*> names) {
  json list = json::array();
  for (const char* name : names)
    list.push_back({{"symbolName", name}, {"obj", {{"asset", std::string("Cells/") + name}}}});
  return list;
}

// Cell templates: "L" is a long part with a picture "LONG", "Bare" a long part without one.
std::optional<json> LoadCell(const std::string& path) {
  if (path == "Cells/L")
    return json{{"name", "L"}, {"components", {{{"type", "SlotsCell"}, {"parentSymbolName", "LONG"}}}}};
  // Stands for a template that cannot be loaded.
  if (path == "Cells/Gone") return std::nullopt;
  return json{{"name", path}, {"components", {{{"type", "SlotsCell"}}}}};
}

// A three-row reel needs rowCount + 1 = 4 positions, the last one for the filler cell.
const json kFourSlots =
    json::array({json::array({0, 0, 0}), json::array({0, 1, 0}), json::array({0, 2, 0}), json::array({0, 3, 0})});

// Each broken case changes one thing about a clean board, so the expected line can be traced to
// that change. The first case is the clean board itself and shows that the base raises no finding.
TEST(SlotsLintTest, ReportsEachAuthoringFault) {
  struct Case {
    const char* what;
    json controller;
    json reel;
    const char* finding;  // nullptr: clean
  };
  const json good = {
      {"rowCount", 3}, {"colCount", 1}, {"instanceSymbolCount", 4}, {"usingSymbols", Catalogue({"A", "B"})}};
  // Returns a copy of the good controller with one key set, which leaves the base unchanged for
  // the other cases.
  const auto with = [&](const char* key, json value) {
    json c = good;
    c[key] = std::move(value);
    return c;
  };
  // Lays several keys over a board at once. The true flag merges nested objects key by key, while
  // arrays such as usingSymbols are replaced whole.
  const auto merged = [](json base, const json& extra) {
    base.update(extra, true);
    return base;
  };
  // In the small-pool case "A" and "B" at one copy each make the 2 copies of the message, too few
  // for the four cells of a single three-row column.
  const Case cases[] = {
      {"a clean board", good, {{"symbolPos", kFourSlots}, {"showReel", {"A", "B", "A", "B"}}}, nullptr},
      {"a strip name", good, {{"symbolPos", kFourSlots}, {"showReel", {"A", "Z"}}}, "the strip (showReel) names \"Z\""},
      {"a result name", good, {{"symbolPos", kFourSlots}, {"results", {"A", "B", "C"}}}, "results names \"C\""},
      {"a replacement name",
       with("usingReplaceSymbols", {"A", "Q"}),
       {{"symbolPos", kFourSlots}},
       "usingReplaceSymbols names \"Q\""},
      {"too few slot positions",
       good,
       {{"symbolPos", json::array({json::array({0, 0, 0})})}},
       "symbolPos holds 1 positions"},
      {"a small pool",
       with("instanceSymbolCount", 1),
       {{"symbolPos", kFourSlots}},
       "the pool is pre-filled with 2 copies"},
      {"a small pool for long pictures",
       merged(with("usingSymbols", Catalogue({"A", "L", "LONG"})),
              json{{"longSymbolConfigs", {{{"name", "L"}, {"preShowIdx", 1}}}}, {"instanceSymbolCount", 1}}),
       {{"symbolPos", kFourSlots}},
       "the board needs 4 cells and 2 long pictures"},
      {"a long part without its picture",
       merged(with("usingSymbols", Catalogue({"A", "B", "L"})),
              json{{"longSymbolConfigs", {{{"name", "B"}, {"preShowIdx", 0}}}}}),
       {{"symbolPos", kFourSlots}},
       "the long-symbol part \"B\" has no parentSymbolName"},
      {"a picture missing from the catalogue",
       merged(with("usingSymbols", Catalogue({"A", "B", "L"})),
              json{{"longSymbolConfigs", {{{"name", "L"}, {"preShowIdx", 0}}}}}),
       {{"symbolPos", kFourSlots}},
       "the long picture \"LONG\" of part \"L\" is not in the catalogue"},
      {"a cell template that does not load",
       with("usingSymbols", Catalogue({"A", "B", "Gone"})),
       {{"symbolPos", kFourSlots}},
       "the template of symbol \"Gone\" does not load"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto findings = SlotsLint::CheckTemplate(Board(c.controller, c.reel), "Test.json", LoadCell);
    if (c.finding == nullptr) {
      // The message is evaluated just when the check fails, so front() is not called on the empty
      // list of a clean board.
      EXPECT_TRUE(findings.empty()) << findings.front();
      continue;
    }
    // Stops the test before front() could be called on an empty list.
    ASSERT_FALSE(findings.empty());
    // Looks at the first finding alone, so the expected fault must be reported ahead of any that
    // follow from it.
    EXPECT_NE(findings.front().find(c.finding), std::string::npos) << findings.front();
    // Searching backwards from position 0 can match just the start of the text, which makes this a
    // prefix test.
    EXPECT_EQ(findings.front().rfind("Test.json: ", 0), 0u) << "names the file";
  }
}

TEST(SlotsLintTest, ReportsUnknownEaseNamesOfTheTweenCallsInScripts) {
  const std::string script =
      "TweenUtil.AddITweenMove(go, 1, 0, true, \"easeOutQuad\", false, true, true)\n"
      "TweenUtil.AddITweenMove(go, 1, 0, true, \"\", false, false, false)\n"
      "\n"
      "TweenUtil.AddITweenRotateAdd(go, 1, 0, true, Vector3.New(0, 0, 720), 'wobble', false, false, true)\n"
      "TweenUtil.AddITweenMove(go, 1, 0, true, \"springy\", false, false, false)\n";
  const auto findings = SlotsLint::CheckScript(script, "Game/Wheel.lua");
  ASSERT_EQ(findings.size(), 2u);
  EXPECT_EQ(findings[0], "Game/Wheel.lua:4: the tween library does not know the ease \"wobble\"");
  EXPECT_EQ(findings[1], "Game/Wheel.lua:5: the tween library does not know the ease \"springy\"");
}

TEST(SlotsLintTest, TheDemoGamePassesClean) {
  // SHELL_SOURCE_DIR comes from the build, so the test finds the game folder whatever directory it
  // runs in.
  const std::filesystem::path game = std::filesystem::path(SHELL_SOURCE_DIR) / "game";
  const auto findings = SlotsLint::CheckGameFolder(game / "Resources", game / "lua");
  // Lists each finding as its own failure, so one run shows all that needs mending.
  for (const std::string& finding : findings) ADD_FAILURE() << finding;
  // The checks do read the board: a broken copy of it is reported.
  std::ifstream in(game / "Resources" / "Demo" / "SlotMachine.json");
  json machine = json::parse(in);
  ASSERT_FALSE(machine.is_discarded());
  // Resolves a template path as a JSON file under Resources and answers nullopt when the file
  // cannot be opened, as the checks expect from a loader.
  const auto load = [&](const std::string& path) -> std::optional<json> {
    std::ifstream cell(game / "Resources" / (path + ".json"));
    if (!cell) return std::nullopt;
    return json::parse(cell);
  };
  // The unchanged board must pass through this loader first; otherwise the finding below might
  // come from the loading and not from the edit.
  EXPECT_TRUE(SlotsLint::CheckTemplate(machine, "SlotMachine.json", load).empty());
  std::string text = machine.dump();
  // dump() without an indent writes no spaces, so the key and value can be searched for as this
  // exact text.
  const std::string from = "\"instanceSymbolCount\":12";
  // If the demo board's pool size is changed, this stops the test with a clear failure, where
  // replace() would throw on a position that was not found. The text above then has to be updated.
  ASSERT_NE(text.find(from), std::string::npos);
  text.replace(text.find(from), from.size(), "\"instanceSymbolCount\":3");
  // Cutting the pool from 12 to 3 must give exactly one finding, so the edit breaks one rule and
  // sets off no others.
  EXPECT_EQ(SlotsLint::CheckTemplate(json::parse(text), "SlotMachine.json", load).size(), 1u);
}

}  // namespace
}  // namespace slots_tests
