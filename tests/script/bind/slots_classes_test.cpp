// The slot machine and the tween utilities from Lua: a board made by a
// script from cell templates, spun and stopped through the script surface
// with script listeners, the enumerations and their refusals, amount texts,
// and a tween-library move whose reports reach a script through iTweenEvent.

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <map>

#include <nlohmann/json.hpp>

#include "engine/assets/asset.h"
#include "engine/core/game_object.h"
#include "lua_vm.h"
#include "script/bind/LuaBind.h"
#include "support/engine_world.h"
#include "support/log_capture.h"

namespace {

// Drives the slot machine and tween classes from Lua inside an engine world, with time moved on by
// StepFrames. The scripts leave boards, reels and counters in globals, so a later Run in the same
// test can stop a spin or read what the listeners recorded. SlotsData and the tween path are set
// on the classes and not on an instance, so the tests put them in a known state. The last test
// only compares the API description with the list of promised names.
class SlotsClassesTest : public testing_support::EngineTest {
 protected:
  // Each test gets a new VM, so globals last from one Run to the next but not into another test.
  bind_test::LuaVm vm;
};

TEST_F(SlotsClassesTest, AScriptBuildsSpinsAndStopsABoard) {
  // Enumeration values reach the scripts as plain numbers, which is why they can be joined into
  // text.
  ASSERT_EQ(vm.Run(R"(
    return tostring(SpinType.Horizontal) .. " " .. SlotsDirection.RightToLeft .. " " .. Theme2SlotsReelType.Type1_1
  )"),
            "1 3 9");
  // Cell templates come from the engine side here; a script reaches them as ObjectTemplate values.
  std::vector<std::shared_ptr<kelvo::ObjectTemplate>> cells;
  for (const char* name : {"A", "B", "C"}) {
    // Each template carries a SlotsCell component, which the script's listener later looks up with
    // GetComponent to read symbolName.
    nlohmann::json node = {{"name", name}, {"components", {{{"type", "SlotsCell"}}}}};
    cells.push_back(std::make_shared<kelvo::ObjectTemplate>(name, node, "test"));
  }
  lua_State* L = vm.L();
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // The any holds a copy of the shared pointer, so the script and the vector own the template
    // together. The globals become cell0, cell1 and cell2, the names used in the next script.
    ASSERT_TRUE(LuaFramework::bind::PushObject(L, std::any(cells[i])));
    lua_setglobal(L, ("cell" + std::to_string(i)).c_str());
  }
  // The order matters: the sizes and symbols are set before BuildCatalogue, the reel has its
  // controller and positions before SetReel, and both listeners are in place before the spin
  // starts. The assert turns a refused InitData into a script error, which fails the comparison.
  // The result "1 4" is one reel on the board and four cells on that reel, as many as there are
  // entries in symbolPos.
  ASSERT_EQ(vm.Run(R"(
    local root = GameObject.New("Board")
    board = root:AddComponent("SlotsController")
    board.rowCount, board.colCount, board.symbolSizePlusMargin, board.instanceSymbolCount = 3, 1, 100, 6
    board.usingSymbols = {UsingSymbol.New("A", cell0), UsingSymbol.New("B", cell1), UsingSymbol.New("C", cell2)}
    board:BuildCatalogue()
    local column = GameObject.New("Reel")
    column.transform:SetParent(root.transform)
    reel = column:AddComponent("SlotsReel")
    reel.controller = board
    reel.symbolPos = {Vector3.New(0, 0, 0), Vector3.New(0, 100, 0), Vector3.New(0, 200, 0), Vector3.New(0, 300, 0)}
    board:SetReel({reel})
    ends, results = 0, {}
    board.spinEndCallBack = function() ends = ends + 1 end
    reel.onSetSprite = function(go) results[#results + 1] = go:GetComponent("SlotsCell").symbolName end
    assert(reel:InitData({"A", "B", "C", "A", "B", "C", "A"}, 0))
    board:StartReelSpin(reel)
    return tostring(#board.slotReels) .. " " .. #reel.slotsCells
  )"),
            "1 4");
  // Lets the reel spin for a third of a second, so the stop below meets a reel in motion.
  StepFrames(10, 1.0 / 30);
  // The first stop is accepted. The second comes while the reel is already stopping and must
  // return false, and its row of A symbols must not replace the first result.
  EXPECT_EQ(vm.Run("return tostring(board:StopReelSpin(reel, {'C', 'B', 'A'})) .. ' ' .. "
                   "tostring(reel:StopSpin({'A', 'A', 'A'}))"),
            "true false");
  // 200 frames at 30 a second are more than six seconds, enough for the reel to come to rest and
  // report its end.
  StepFrames(200, 1.0 / 30);
  // The end is reported once, and onSetSprite saw C, B and A in the order they were asked for. The
  // cells hold the same order from index 1, as in any Lua list, and the third one rests at logical
  // position 0.
  EXPECT_EQ(vm.Run("return ends .. ' ' .. table.concat(results, ',') .. ' ' .. reel.slotsCells[1].symbolName .. "
                   "reel.slotsCells[2].symbolName .. reel.slotsCells[3].symbolName .. ' ' .. "
                   "reel.slotsCells[3]:GetLogicPos()"),
            "1 C,B,A CBA 0");
  // The spin types are checked on assignment: 7 is not a value of the enumeration, so the script
  // gets an error naming the property.
  EXPECT_EQ(vm.Run("board.slotsDirection = 7"), "error: test:1: SlotsController.slotsDirection: no such value: 7");
  // Q is not among the board's usingSymbols. InitData answers false here and raises no error, so
  // scripts have to look at its result.
  EXPECT_EQ(vm.Run("return reel:InitData({'A', 'Q'}, 0)"), "false");
}

TEST_F(SlotsClassesTest, AmountsCurvesAndSharedValues) {
  // With a length of 4 the amount is cut to whole millions: 12345678 becomes "12M".
  EXPECT_EQ(vm.Run("return SlotsUtil.GetStaticLengthCureency(12345678, 4)"), "12M");
  EXPECT_EQ(vm.Run("SlotsData.bet = 2.5; SlotsData.speedLevel = 2; return SlotsData.bet * SlotsData.speedLevel"), "5");
  // speedLevel belongs to the class and outlives this VM, so it is set to 1 again after the
  // product 2.5 * 2 has been checked.
  EXPECT_EQ(vm.Run("SlotsData.speedLevel = 1; return SlotsData.speedLevel"), "1");
  // Before a curve is assigned, the factor at 0.25 is 0.25. The new curve ends with the value 2 at
  // time 1, so asking at 2, past its last key, still gives 2.00. A curve is assigned as a table of
  // keys with four numbers each and reads back as a table, here with two entries.
  EXPECT_EQ(vm.Run(R"(
    local speed = GameObject.New("Speed"):AddComponent("SlotsSpeed")
    local before = speed:GetSpeedCurveFactor(0.25)
    speed.speedCurve = {{0, 0, 0, 0}, {1, 2, 0, 0}}
    return string.format("%.2f %.2f %d", before, speed:GetSpeedCurveFactor(2), #speed.speedCurve)
  )"),
            "0.25 2.00 2");
  // A key of two numbers where four are needed is refused with an error and not filled up.
  EXPECT_NE(vm.Run("GameObject.New('S'):AddComponent('SlotsSpeed').speedCurve = {{0, 1}}").find("error:"),
            std::string::npos);
}

TEST_F(SlotsClassesTest, ATweenLibraryMoveReportsToAScript) {
  // The path is kept on TweenUtil itself, so it is cleared before the point is added; a point left
  // by someone else would change both the move and the count of 1. The event functions are set
  // before the move is added, so no report can be missed.
  ASSERT_EQ(vm.Run(R"(
    mover = GameObject.New("Mover")
    local events = mover:AddComponent("iTweenEvent")
    steps, done = 0, nil
    events.iTweenOnUpdate = function(go) steps = steps + 1 end
    events.iTweenOnComplete = function(go) done = go.name end
    TweenUtil.ClearITweenPathPoint()
    TweenUtil.AddITweenPathPoint(Vector3.New(30, 0, 0))
    TweenUtil.AddITweenMove(mover, 0.2, 0, true, "", false, true, true)
    return #TweenUtil.path
  )"),
            "1");
  // Twenty frames of 0.02 cover 0.4 seconds, twice the 0.2 given to the move, so it has ended by
  // the time of the checks.
  StepFrames(20, 0.02);
  // A move of 0.2 seconds spans about ten such frames, hence the lower limit on the update
  // reports. The completion report hands over the moved object, whose name is recorded.
  EXPECT_EQ(vm.Run("return done .. ' ' .. tostring(steps >= 10) .. ' ' .. mover.transform.localPosition.x"),
            "Mover true 30");
  // A finished move leaves the point in the path, so it is cleared explicitly here.
  EXPECT_EQ(vm.Run("TweenUtil.ClearITweenPathPoint(); return #TweenUtil.path"), "0");
}

// Every member the scripts are promised on these classes is in the
// description the API listing (--dump-lua-api) is written from.
TEST_F(SlotsClassesTest, TheApiListsEveryPromisedMember) {
  // The description is taken from the VM's own registrations, so a member missing from the binding
  // is missing here too.
  const LuaFramework::bind::ApiDescription api = LuaFramework::bind::DescribeApi(vm.L());
  // Scripts look members up by these exact names, so spellings such as stopedCallBack and
  // RotatioTo are part of the contract and have to match the registration letter by letter.
  const std::map<std::string, std::vector<std::string>> promised = {
      {"SlotsCell",
       {"ResetInfo", "GetLogicPos", "SetSymbolDepth", "slotReel", "isResult", "isShow", "occupyRowCount", "row", "col",
        "sprite", "symbolName", "longPicCell", "remainShowCnt", "awayLongCenterCnt", "parentSymbolName"}},
      {"SlotsController",
       {"SetReel",
        "StartReelSpin",
        "StopReelSpin",
        "SpinEndFunc",
        "slotReels",
        "slotsCellList",
        "rowCount",
        "colCount",
        "stopCount",
        "spinEndCallBack",
        "spinSpeed",
        "speedCurve",
        "spinLastTime",
        "symbolWidth",
        "symbolHeight",
        "marginSize",
        "symbolSizePlusMargin",
        "dampingHeight",
        "dampingLastTime",
        "dampingSpeedCurve",
        "dampingOffset",
        "spinType",
        "slotsDirection",
        "usingSymbols",
        "instanceSymbolCount",
        "usingReplaceSymbols",
        "ObjectPool",
        "SymbolPbjMap",
        "longSymbolConfigs",
        "longSymbolConfigDic",
        "bet"}},
      {"SlotsData", {"New", "themeId", "bet", "speedLevel"}},
      {"SlotsReel",
       {"InitData",
        "ResetBoard",
        "SetShowReel",
        "Spin",
        "SymbolShiftDown",
        "StopSpin",
        "GetSpeed",
        "GetDampingPos",
        "Completed",
        "controller",
        "speed",
        "symbolPos",
        "slotsCells",
        "inSpin",
        "inStop",
        "inDamping",
        "spinLastTime",
        "dampingLastTime",
        "showReel",
        "showImgIdx",
        "results",
        "col",
        "row",
        "onSetSprite",
        "stopedCallBack",
        "initCallBack",
        "instanceSymbolCallBack",
        "startDampingCallBack",
        "resetBoardCallBack",
        "longPicCell",
        "longPicCellList"}},
      {"SlotsSpeed", {"GetSpeedCurveFactor", "GetDampingCurveFactor", "speedCurve", "dampingCurve"}},
      {"Theme2SlotsCell", {"InitData", "defaultWidth", "defaultHeight", "bg", "slotsReel", "winValeLabel"}},
      {"Theme2SlotsReel", {"reelType", "posVal"}},
      {"LineItem", {"DrawLine", "BeginTweenAlpha", "startPosition", "endPosition", "color", "line", "lineTweenAlpha"}},
      {"iTweenEvent", {"OnStart", "OnUpdate", "OnComplete", "iTweenOnStart", "iTweenOnUpdate", "iTweenOnComplete"}},
      {"TweenUtil",
       {"New",
        "CleanAllTween",
        "BeginTweenPosition",
        "PositionWorld",
        "PositionWorldWD",
        "PositionLocal",
        "PositionLocalWD",
        "PositionWorldTo",
        "PositionWorldToWD",
        "PositionLocalTo",
        "PositionLocalToWD",
        "PositionWorldToObject",
        "PositionLocalToObject",
        "AddITweenPathPoint",
        "ClearITweenPathPoint",
        "AddITweenMove",
        "AddITweenRotateAdd",
        "BeginTweenScale",
        "ScaleToOne",
        "ScaleToOneWD",
        "ScaleToZero",
        "ScaleToZeroWD",
        "Scale",
        "ScaleWD",
        "ScaleTo",
        "ScaleToWD",
        "ScaleToObject",
        "BeginTweenAlpha",
        "BeginTweenRotation",
        "Rotation",
        "RotationWD",
        "RotatioTo",
        "RotationXWD",
        "RotationXToWD",
        "RotationYWD",
        "RotationYToWD",
        "RotationZWD",
        "RotationZToWD",
        "BeginTweenFill",
        "BeginTweenColor",
        "BeginTweenWidth",
        "BeginTweenHeight",
        "iTweenStop"}},
  };
  for (const auto& [cls, members] : promised) {
    const auto found =
        std::find_if(api.classes.begin(), api.classes.end(), [&](const auto& c) { return c.fullName == cls; });
    // Guards the use of found below: an unlisted class ends the test, since there would be no
    // members to search.
    ASSERT_NE(found, api.classes.end()) << cls;
    for (const std::string& member : members) {
      const bool listed =
          std::any_of(found->members.begin(), found->members.end(), [&](const auto& m) { return m.name == member; });
      // A missing member is reported as class and name, such as SlotsReel.Spin, and the search
      // goes on to the next one.
      EXPECT_TRUE(listed) << cls << "." << member;
    }
  }
  // Enumerations are kept in a list of their own, apart from the classes. Only their presence is
  // checked here; three of their values are compared in the board test.
  for (const char* enumeration : {"SpinType", "SlotsDirection", "Theme2SlotsReelType"}) {
    EXPECT_TRUE(std::any_of(api.enums.begin(), api.enums.end(), [&](const auto& e) {
      return e.fullName == enumeration;
    })) << enumeration;
  }
}

}  // namespace
