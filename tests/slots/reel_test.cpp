// Reels against hand-computed counts, speeds and positions, and the
// refusals that keep a board consistent.

#include <gtest/gtest.h>

#include "engine/core/transform.h"
#include "slots/SlotsData.h"
#include "slots_world.h"
#include "support/log_capture.h"

namespace slots_tests {
namespace {

using kelvo::Vector3;

// Ten names, well above the rowCount + 2 = 5 that a three-row reel needs, and the five plain
// symbols appear twice each.
const std::vector<std::string> kStrip = {"A", "B", "C", "D", "E", "A", "B", "C", "D", "E"};

class ReelTest : public SlotsTest {
 protected:
  void SetUp() override {
    SlotsTest::SetUp();
    // Three rows, five columns, moving down, without long symbols. Tests that need another board
    // call ResetWorld before making their own.
    MakeBoard({3, 5, SlotsDirection::UpToDown, false, 30});
  }
};

// Of the nine names that enter after the stop, indices 0 to 4 are fillers, 5 to 7 the results in
// the order given, and 8 the filler that ends up beyond the visible rows.
TEST_F(ReelTest, AStopLetsFiveFillersPassThenTheResultsThenOneFiller) {
  ASSERT_TRUE(InitReels({kStrip}));
  SlotsReel* reel = reels[2];
  std::vector<std::string> entered;
  std::vector<std::string> resultsSeen;
  reel->instanceSymbolCallBack.Add(
      [&](kelvo::GameObject* go) { entered.push_back(go->GetComponent<SlotsCell>()->symbolName); });
  reel->onSetSprite.Add(
      [&](kelvo::GameObject* go) { resultsSeen.push_back(go->GetComponent<SlotsCell>()->symbolName); });
  board->StartReelSpin(reel);
  StepFrames(60, 1.0 / 30);
  // Two seconds of free spinning have filled the list, so it is emptied to count just the shifts
  // that follow the stop.
  entered.clear();
  ASSERT_TRUE(reel->StopSpin({"E", "D", "C"}));
  // The limit of 600 frames, 20 seconds, makes a reel that never rests fail the next check instead
  // of hanging.
  int frames = 0;
  while (!reel->Completed() && frames++ < 600) StepFrames(1, 1.0 / 30);
  ASSERT_TRUE(reel->Completed());
  ASSERT_EQ(entered.size(), 9u) << "3 × rowCount shifts";
  EXPECT_EQ(std::vector<std::string>(entered.begin() + 5, entered.begin() + 8),
            (std::vector<std::string>{"E", "D", "C"}));
  EXPECT_EQ(resultsSeen, (std::vector<std::string>{"E", "D", "C"}));
  EXPECT_EQ(Visible(2), (std::vector<std::string>{"E", "D", "C"}));
  EXPECT_EQ(reel->slotsCells[2]->GetLogicPos(), 2) << "the top visible row of column 2 is line 2";
  EXPECT_EQ(reel->slotsCells[0]->GetLogicPos(), 2 + 5 * 2);
}

// At level 1 the speed grows by 2000 per second: 15 frames are 0.5 s and give 1000, and 45 frames
// reach the full 3000, which then holds. Level 2 doubles the slope, so 15 frames give 2000 and the
// top comes at 0.75 s, just before frame 23.
TEST_F(ReelTest, SpeedFollowsTheCurveAndTheSpeedLevelHalvesTheRamp) {
  ASSERT_TRUE(InitReels({kStrip}));
  SlotsReel* reel = reels[0];
  board->StartReelSpin(reel);
  struct Case {
    float speedLevel;
    int frames;
    float speed;
  };
  for (const Case& c : {Case{1.0f, 15, 1000.0f}, Case{1.0f, 45, 3000.0f}, Case{1.0f, 90, 3000.0f},
                        Case{2.0f, 15, 2000.0f}, Case{2.0f, 23, 3000.0f}}) {
    SCOPED_TRACE(testing::Message() << c.speedLevel << " after " << c.frames);
    SlotsData::speedLevel = c.speedLevel;
    // Spinning again restarts the ramp from zero, so each case is measured from its own start and
    // not from the speed the last one reached.
    reel->Spin();
    StepFrames(c.frames, 1.0 / 30);
    EXPECT_NEAR(reel->GetSpeed(), c.speed, 1.0f);
  }
}

TEST_F(ReelTest, TheSecondStopOfASpinIsRefusedAndTheFirstStillLands) {
  ASSERT_TRUE(InitReels({kStrip}));
  SlotsReel* reel = reels[0];
  board->StartReelSpin(reel);
  // Ten frames are a third of a second, so the stop is ordered while the reel is still speeding
  // up.
  StepFrames(10, 1.0 / 30);
  testing_support::LogCapture log;
  ASSERT_TRUE(reel->StopSpin({"A", "A", "B"}));
  EXPECT_FALSE(reel->StopSpin({"C", "C", "C"}));
  EXPECT_TRUE(log.Contains("the second stop is refused"));
  while (!reel->Completed()) StepFrames(1, 1.0 / 30);
  EXPECT_EQ(Visible(0), (std::vector<std::string>{"A", "A", "B"}));
}

TEST_F(ReelTest, WithoutEaseBackTimeTheReelSnapsToRest) {
  // With no ease-back time the overshoot still begins and is announced once, but the frame after
  // it puts the reel straight back on its rest position.
  board->dampingLastTime = 0.0f;
  ASSERT_TRUE(InitReels({kStrip}));
  SlotsReel* reel = reels[0];
  int damping = 0;
  reel->startDampingCallBack.Add([&](kelvo::GameObject*) { ++damping; });
  board->StartReelSpin(reel);
  StepFrames(20, 1.0 / 30);
  ASSERT_TRUE(reel->StopSpin({"A", "B", "C"}));
  while (!reel->inDamping) StepFrames(1, 1.0 / 30);
  EXPECT_EQ(damping, 1);
  StepFrames(1, 1.0 / 30);
  EXPECT_TRUE(reel->Completed()) << "the first damping frame ends the stop";
  EXPECT_EQ(reel->transform()->localPosition(), reel->defaultPos);
}

TEST_F(ReelTest, TheOvershootIsMeasuredAlongEachDirection) {
  for (SlotsDirection direction :
       {SlotsDirection::UpToDown, SlotsDirection::DownToUp, SlotsDirection::LeftToRight, SlotsDirection::RightToLeft}) {
    SCOPED_TRACE(static_cast<int>(direction));
    // The fixture has already built a board, and each direction needs a fresh one.
    ResetWorld();
    MakeBoard({3, 1, direction, false, 30});
    board->dampingLastTime = 10.0f;  // long enough to catch the reel mid ease-back
    ASSERT_TRUE(InitReels({kStrip}));
    SlotsReel* reel = reels[0];
    // The overshoot target lies 20 units past the rest position in the direction of travel,
    // whichever way that points.
    EXPECT_EQ(reel->GetDampingPos(), reel->defaultPos + TravelVector(direction) * 20.0f);
    board->StartReelSpin(reel);
    StepFrames(20, 1.0 / 30);
    ASSERT_TRUE(reel->StopSpin({"A", "B", "C"}));
    while (!reel->inDamping) StepFrames(1, 1.0 / 30);
    StepFrames(1, 1.0 / 30);
    const Vector3 offset = reel->transform()->localPosition() - reel->defaultPos;
    EXPECT_GT(kelvo::Vector3::Dot(offset, TravelVector(direction)), 0.0f) << "past the rest position, along travel";
    // This is the 2D cross product of offset and travel, which is zero when the two are parallel.
    // For travel (0, -1) it comes to -offset.x, so any sideways drift shows.
    EXPECT_NEAR(offset.x * TravelVector(direction).y - offset.y * TravelVector(direction).x, 0.0f, 1e-3f)
        << "on the axis";
  }
}

// To show a long result the reel may overwrite one strip entry with a part. It remembers the index
// in editLastIdx and the old name in editShowReelSymbolName, and the next spin start puts the name
// back and sets the index to -1.
TEST_F(ReelTest, APreShownLongResultIsBackInTheStripAfterTheNextSpin) {
  ResetWorld();
  MakeBoard({3, 1, SlotsDirection::UpToDown, true, 30});
  const std::vector<std::string> strip = {"A", "B", "C", "D", "E", "A", "B", "L", "L", "L", "C", "D", "E", "A"};
  ASSERT_TRUE(InitReels({strip}));
  SlotsReel* reel = reels[0];
  board->StartReelSpin(reel);
  StepFrames(3, 1.0 / 30);
  ASSERT_TRUE(reel->StopSpin({"L", "L", "L"}));
  // Has to hold before the index is used, because -1 cast to size_t would read far outside the
  // strip.
  ASSERT_NE(reel->editLastIdx, -1);
  const int edited = reel->editLastIdx;
  EXPECT_EQ(reel->showReel[static_cast<std::size_t>(edited)], "L");
  const std::string kept = reel->editShowReelSymbolName;
  for (const std::string& name : reel->showReel) (void)name;
  while (!reel->Completed()) StepFrames(1, 1.0 / 30);
  EXPECT_EQ(Visible(0), (std::vector<std::string>{"L", "L", "L"}));
  ASSERT_EQ(reel->longPicCellList.size(), 1u);
  SlotsCell* picture = reel->longPicCellList[0].get();
  EXPECT_EQ(picture->symbolName, "LONG");
  // The parts fill slots 0, 1 and 2, so the middle of the picture is slot 1.
  EXPECT_EQ(picture->transform()->localPosition(), reel->symbolPos[1]) << "the picture is centred on its three parts";
  board->StartReelSpin(reel);
  EXPECT_EQ(reel->showReel[static_cast<std::size_t>(edited)], kept);
  EXPECT_EQ(reel->editLastIdx, -1);
}

TEST_F(ReelTest, RefusalsAnswerFalseWithALineAndChangeNothing) {
  testing_support::LogCapture log;
  SlotsReel* reel = reels[0];
  EXPECT_FALSE(reel->ResetBoard({"A", "B", "C", "D"}));
  EXPECT_TRUE(log.Contains("call InitData first"));
  // Four names are one short of rowCount + 2 = 5. The next call passes five, so it gets past the
  // length check and fails on the unknown name, which the log cuts to 40 characters.
  EXPECT_FALSE(reel->InitData({"A", "B", "C", "D"}, 0));
  EXPECT_TRUE(log.Contains("needs at least rowCount + 2"));
  EXPECT_FALSE(reel->InitData({"A", "B", "C", "D", std::string(300, 'X')}, 0));
  EXPECT_TRUE(log.Contains("不存在该symbolName:\"" + std::string(40, 'X') + "...\""));
  EXPECT_FALSE(reel->isFirstInit);
  EXPECT_EQ(reel->CellCount(), 0) << "a refused strip makes no cell";
  EXPECT_FALSE(reel->StopSpin({"A", "B", "C"}));
  EXPECT_TRUE(log.Contains("is not spinning"));

  ASSERT_TRUE(reel->InitData(kStrip, 0));
  EXPECT_FALSE(reel->ResetBoard({"A", "B"}));
  // The next filler would be read at index 8, while a six-name strip ends at index 5. The refused
  // strip must leave the old one in use.
  reel->showImgIdx = 8;
  EXPECT_FALSE(reel->SetShowReel({"A", "B", "C", "D", "E", "A"})) << "shorter than the next filler position";
  EXPECT_EQ(reel->showReel, kStrip);
  board->StartReelSpin(reel);
  EXPECT_FALSE(reel->StopSpin({"A", "B"}));
  EXPECT_FALSE(reel->StopSpin({"A", "B", "nope"}));
  EXPECT_FALSE(reel->inStop);
  // The refused stops left inStop false, so a valid stop is still accepted; a refusal does not use
  // up the one stop of a spin.
  EXPECT_TRUE(reel->StopSpin({"A", "B", "C"}));
}

TEST_F(ReelTest, ResetBoardPlacesTheGivenSymbolsAndCallsBack) {
  ASSERT_TRUE(InitReels({kStrip}));
  int resets = 0;
  reels[1]->resetBoardCallBack.Add([&](kelvo::GameObject*) { ++resets; });
  // A reset takes rowCount + 1 = 4 names, one for each visible slot and one for the filler in slot
  // 3, and calls back once per cell.
  ASSERT_TRUE(reels[1]->ResetBoard({"E", "E", "D", "C"}));
  EXPECT_EQ(resets, 4);
  EXPECT_EQ(Visible(1), (std::vector<std::string>{"E", "E", "D"}));
  EXPECT_EQ(reels[1]->slotsCells[3]->symbolName, "C");
  EXPECT_EQ(reels[1]->slotsCells[3]->transform()->localPosition(), reels[1]->symbolPos[3]);
}

TEST_F(ReelTest, ADuplicateCatalogueNameEndsTheSetUp) {
  testing_support::LogCapture log;
  // The order matters: "B" is already in the catalogue and fails first, so "F" behind it and the
  // long-symbol entry, which is read later, are never reached.
  board->usingSymbols.push_back({"B", CellTemplate("B2")});
  board->usingSymbols.push_back({"F", CellTemplate("F")});
  board->longSymbolConfigs.push_back({"A", 0});
  EXPECT_FALSE(board->BuildCatalogue());
  EXPECT_TRUE(log.Contains("已经存在Key：\"B\""));
  EXPECT_FALSE(board->FindSymbol("F")) << "later entries stay unmade";
  EXPECT_TRUE(board->longSymbolConfigDic.empty());
}

}  // namespace
}  // namespace slots_tests
