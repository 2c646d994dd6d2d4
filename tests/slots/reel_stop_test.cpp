// "What you see is what you're paid": whatever the direction, the long
// symbols, the frame times and a raising handler, the board at rest shows
// exactly the results, each reel stops once, the spin ends once and no cell
// is lost or made.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "engine/core/transform.h"
#include "engine/random/random.h"
#include "slots/SlotsData.h"
#include "slots_world.h"
#include "support/log_capture.h"

namespace slots_tests {
namespace {

// One way of feeding time to the board. dt gets the frame index and returns that frame's length in
// seconds; as it depends on nothing else, a failing case can be replayed from its trace.
struct FramePattern {
  const char* name;
  float speedLevel;
  std::function<double(int frame)> dt;
};

// The jitter pattern cycles through 4, 51 and 27 ms. The hitch at frame 40 comes after all five
// stops were ordered in frames 20 to 24 and is as long as 15 steady frames.
const FramePattern kPatterns[] = {
    {"steady 30 fps", 1.0f, [](int) { return 1.0 / 30; }},
    {"jitter", 1.0f, [](int frame) { return frame % 3 == 0 ? 0.004 : (frame % 3 == 1 ? 0.051 : 0.027); }},
    {"0.5 s hitch", 1.0f, [](int frame) { return frame == 40 ? 0.5 : 1.0 / 30; }},
    {"speed level 2", 2.0f, [](int frame) { return frame % 2 == 0 ? 1.0 / 60 : 1.0 / 24; }},
};

const SlotsDirection kDirections[] = {SlotsDirection::UpToDown, SlotsDirection::DownToUp, SlotsDirection::LeftToRight,
                                      SlotsDirection::RightToLeft};

// Draws a name list for a strip or a result. With long runs on, about one draw in six adds three
// "L" parts at once, and the other draws add a single plain name.
std::vector<std::string> RandomNames(int count, bool withLongRuns) {
  static const char* const kPlain[] = {"A", "B", "C", "D", "E"};
  std::vector<std::string> names;
  while (static_cast<int>(names.size()) < count) {
    if (withLongRuns && kelvo::Random::Range(0, 6) == 0) {
      for (int part = 0; part < 3; ++part) names.push_back("L");
    } else {
      names.push_back(kPlain[kelvo::Random::Range(0, 5)]);
    }
  }
  // A run may overshoot the count and is cut here: for three names, "A" followed by a run gives A,
  // L, L, L and ends as A, L, L. Results can therefore show part of a long symbol.
  names.resize(static_cast<std::size_t>(count));
  return names;
}

class ReelStopTest : public SlotsTest {};

TEST_F(ReelStopTest, TheBoardAtRestShowsTheResultsInEveryDirectionAndFramePattern) {
  int cases = 0;
  for (SlotsDirection direction : kDirections) {
    for (bool longSymbols : {false, true}) {
      for (const FramePattern& pattern : kPatterns) {
        for (int seed = 1; seed <= 3; ++seed) {
          SCOPED_TRACE(testing::Message() << "direction " << static_cast<int>(direction) << ", long symbols "
                                          << longSymbols << ", " << pattern.name << ", seed " << seed);
          // Seeding before the board is built fixes the strips and the results for this case.
          kelvo::Random::InitState(static_cast<std::uint64_t>(seed) * 7919);
          MakeBoard({3, 5, direction, longSymbols, 30});
          std::vector<std::vector<std::string>> strips;
          for (int c = 0; c < 5; ++c) strips.push_back(RandomNames(24, longSymbols));
          ASSERT_TRUE(InitReels(strips));
          // Counted after the reels are filled and before the spin, as the baseline for the check
          // that no copy was lost or made.
          const std::map<std::string, int> copiesBefore = CopiesPerSymbol();

          std::vector<int> stops(5, 0);
          int spinEnds = 0;
          // One counter for all five reels, so the raise falls on different rows from reel to
          // reel.
          int raised = 0;
          for (SlotsReel* reel : reels) {
            reel->stopedCallBack.Add(
                [&stops, reel, this](kelvo::GameObject*) { ++stops[static_cast<std::size_t>(reel->col)]; });
            // A handler that raises on every third result must not leave the board half-shifted.
            reel->onSetSprite.Add([&raised](kelvo::GameObject*) {
              if (++raised % 3 == 0) throw std::runtime_error("a raising handler");
            });
          }
          board->spinEndCallBack.Add([&spinEnds] { ++spinEnds; });
          SlotsData::speedLevel = pattern.speedLevel;
          // Capturing starts after the reels are set up, so cells made while filling the pool do
          // not count as made during the spin.
          testing_support::LogCapture log;

          SpinAll();
          std::vector<std::vector<std::string>> results;
          for (int c = 0; c < 5; ++c) results.push_back(RandomNames(3, longSymbols));
          int frame = 0;
          // The loop ends at the first spin end; 2000 frames is the limit that turns a reel that
          // never stops into a failure instead of a hang.
          for (; frame < 2000 && spinEnds == 0; ++frame) {
            // Reels are told to stop one after another, as a server answer arrives.
            if (frame >= 20 && frame < 25) {
              // Frame 20 stops reel 0 and frame 24 reel 4. The order is given before the frame is
              // stepped, and a refused stop ends the test.
              const auto c = static_cast<std::size_t>(frame - 20);
              ASSERT_TRUE(board->StopReelSpin(reels[c], results[c]));
            }
            testing_support::StepFrames(1, pattern.dt(frame));
          }
          StepFrames(3);  // nothing moves once at rest
          // Checked after the three extra frames, so a second spin end during them fails here as
          // well.
          ASSERT_EQ(spinEnds, 1) << "the spin ended once within " << frame << " frames";
          for (int c = 0; c < 5; ++c) {
            SCOPED_TRACE(c);
            EXPECT_EQ(stops[static_cast<std::size_t>(c)], 1);
            EXPECT_EQ(Visible(c), results[static_cast<std::size_t>(c)]);
            SlotsReel* reel = reels[static_cast<std::size_t>(c)];
            EXPECT_TRUE(reel->Completed());
            EXPECT_EQ(reel->transform()->localPosition(), reel->defaultPos);
            // Slots 0 to 2 are the visible rows and slot 3 is the filler beyond them, which must
            // sit on its position too but is not marked as a result.
            for (int slot = 0; slot <= 3; ++slot) {
              SlotsCell* cell = reel->slotsCells[static_cast<std::size_t>(slot)].get();
              ASSERT_NE(cell, nullptr);
              EXPECT_EQ(cell->transform()->localPosition(), reel->symbolPos[static_cast<std::size_t>(slot)]);
              EXPECT_EQ(cell->row, slot + 1);
              EXPECT_EQ(cell->isResult, slot < 3);
              EXPECT_TRUE(cell->gameObject()->activeSelf());
              // Null for a cell that is not part of a long symbol, so plain cells skip this check.
              if (SlotsCell* picture = cell->longPicCell.get()) {
                EXPECT_TRUE(picture->gameObject()->activeSelf()) << "a part's picture is on the board";
              }
            }
          }
          EXPECT_EQ(CopiesPerSymbol(), copiesBefore) << "every copy is on the board or idle in the pool";
          EXPECT_EQ(log.Count("SpawnInstantiate"), 0) << "no cell was made during the spin";
          // Proves that the raising handler really ran; without it the case would pass without
          // testing the recovery.
          EXPECT_GT(log.Count("a callback raised"), 0);
          // The handlers hold references to locals of this iteration, so the board is torn down
          // before those go out of scope.
          ResetWorld();
          ++cases;
        }
      }
    }
  }
  // 96 cases. The count guards against a loop that silently runs over an empty list.
  EXPECT_EQ(cases, 4 * 2 * 4 * 3);
}

}  // namespace
}  // namespace slots_tests
