// A 5×3 slot machine with 60 symbols spinning, stopping and spinning again
// frame after frame, with a wheel turning under the tween library: the
// allocations per frame once warm (counted by replacing the global operator
// new of this program) and the frame time of Player::Step against the 33 ms
// frame budget. See bench/README.md.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/core/transform.h"
#include "engine/log/log.h"
#include "engine/random/random.h"
#include "engine/time/time.h"
#include "engine/tween/tween.h"
#include "slots/SlotsCell.h"
#include "slots/SlotsController.h"
#include "slots/SlotsData.h"
#include "slots/SlotsReel.h"

namespace {
// Bumped by the replaced operator new on each call. Run reads it before and after a measured frame
// and adds up the differences, so its absolute value, which includes all of the setup, does not
// matter. It is atomic because any thread of the program may allocate.
std::atomic<long long> gAllocations{0};
}  // namespace

// The default new[] forwards here, so array allocations are counted too; direct malloc calls are
// not.
void* operator new(std::size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would read as out of memory here, while operator new must
  // give a distinct non-null pointer even for size 0. One byte is requested instead.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// Both delete forms must free with std::free, because the memory came from malloc above. The sized
// form is the one a compiler may pick when it knows the object's size.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr double kBudgetMs = 1000.0 / 30.0;
constexpr int kReels = 5, kRows = 3, kSymbols = 60;

// Handles to the built scene, filled by Build. The pointers do not own: the components belong to
// the game objects created there, so a Machine is of use only until the next Player::Reset.
struct Machine {
  SlotsController* board = nullptr;
  std::vector<SlotsReel*> reels;
  std::vector<std::string> names;
  int spinEnds = 0;
};

std::string NameOf(int i) { return "S" + std::to_string(i); }

Machine Build() {
  Machine m;
  kelvo::GameObject* root = kelvo::GameObject::Create("Board");
  m.board = root->AddComponent<SlotsController>();
  m.board->rowCount = kRows;
  m.board->colCount = kReels;
  m.board->symbolSizePlusMargin = 130;
  m.board->dampingHeight = 25;
  m.board->dampingLastTime = 0.25f;
  m.board->instanceSymbolCount = 8;
  for (int i = 0; i < kSymbols; ++i) {
    m.names.push_back(NameOf(i));
    // The nested braces make "components" an array of one object and "children" an array of two,
    // so a symbol's template is a SlotsCell with an Image and a Text child.
    nlohmann::json node = {{"name", NameOf(i)},
                           {"components", {{{"type", "SlotsCell"}}}},
                           {"children", {{{"name", "Image"}}, {{"name", "Text"}}}}};
    m.board->usingSymbols.push_back({NameOf(i), std::make_shared<kelvo::ObjectTemplate>(NameOf(i), node, "bench")});
  }
  // Called once usingSymbols holds all 60 templates, and before any reel gets a strip that refers
  // to them by name.
  m.board->BuildCatalogue();
  for (int c = 0; c < kReels; ++c) {
    auto* reel = kelvo::GameObject::Create("Reel", root->transform())->AddComponent<SlotsReel>();
    reel->controller = m.board->handle<SlotsController>();
    // One position more than the visible rows, a symbol height of 130 apart: with 3 rows the slots
    // lie at y = -130, 0, 130 and 260. The step has to equal symbolSizePlusMargin.
    for (int slot = 0; slot <= kRows; ++slot) reel->symbolPos.push_back({0, (slot - 1) * 130.0f, 0});
    std::vector<std::string> strip;
    // Strips of 40 names are drawn with repeats, so a strip holds only part of the 60 symbols.
    for (int i = 0; i < 40; ++i) strip.push_back(NameOf(kelvo::Random::Range(0, kSymbols)));
    reel->InitData(strip, c);
    m.reels.push_back(reel);
  }
  m.board->SetReel(m.reels);
  m.board->spinEndCallBack.Add([&m] { ++m.spinEnds; });
  return m;
}

// The results of every spin, made before the measured frames.
std::vector<std::vector<std::vector<std::string>>> Results(const Machine& m, int spins) {
  // Indexed by spin, then reel, then row, which lets Run hand one reel's list straight to
  // StopReelSpin. Making the strings here keeps their allocations out of the frame counts.
  std::vector<std::vector<std::vector<std::string>>> all(static_cast<std::size_t>(spins));
  for (auto& spin : all) {
    for (int c = 0; c < kReels; ++c) {
      std::vector<std::string> reel;
      for (int r = 0; r < kRows; ++r)
        reel.push_back(m.names[static_cast<std::size_t>(kelvo::Random::Range(0, kSymbols))]);
      spin.push_back(reel);
    }
  }
  return all;
}

struct Figures {
  double medianMs = 0;
  double meanMs = 0;
  double maxMs = 0;
  double allocationsPerFrame = 0;
  int frames = 0;
  int spins = 0;
};

// Plays the machine for 300 warm-up frames and then the measured ones. The seed is set before
// Build because Build draws the strips and Results the outcomes from the same generator, so each
// run gets the same sequence.
Figures Run(int frames) {
  kelvo::Player::Reset();
  kelvo::Random::InitState(5);
  Machine m = Build();
  kelvo::GameObject* wheel = kelvo::GameObject::Create("Wheel");
  // An estimate of the spins needed: 3000 frames give 152 results and 300 give 17. Warm-up spins
  // use them up as well, and the index is taken modulo the size, so a longer run starts over from
  // the first.
  const auto results = Results(m, frames / 20 + 2);
  std::size_t spin = 0;
  int sinceSpin = 0;
  bool stopping = false;
  // Clears both state variables together; the stop request in the loop depends on sinceSpin
  // restarting from 0 and stopping being false.
  const auto startSpin = [&] {
    for (SlotsReel* reel : m.reels) m.board->StartReelSpin(reel);
    sinceSpin = 0;
    stopping = false;
  };
  // At 1/30 s a step, the 2 s turn lasts about 60 frames, after which the loop starts another.
  const auto turnWheel = [&] {
    kelvo::TweenArgs args;
    args.time = 2.0f;
    args.isLocal = true;
    args.amount = kelvo::Vector3(0, 0, 1440);
    kelvo::Tween::RotateAdd(wheel, std::move(args));
  };
  startSpin();
  turnWheel();
  std::vector<double> times;
  long long allocations = 0;
  const int warm = 300;
  for (int frame = 0; frame < warm + frames; ++frame) {
    const bool measured = frame >= warm;
    // Read before the clock starts. The matching read comes after t1, and before times.push_back,
    // so growth of that vector is not counted as work of the frame.
    const long long before = gAllocations.load();
    const auto t0 = std::chrono::steady_clock::now();
    // The game's part of the frame: stop requests, the next spin, the next wheel turn.
    if (!stopping && ++sinceSpin == 12) {
      // The counter reaches 12 on the twelfth frame after a start, 0.4 s of game time. While
      // stopping is true the short-circuit leaves it alone, so each spin gets a single round of
      // stop requests.
      stopping = true;
      for (int c = 0; c < kReels; ++c)
        m.board->StopReelSpin(m.reels[static_cast<std::size_t>(c)],
                              results[spin % results.size()][static_cast<std::size_t>(c)]);
      ++spin;
    }
    kelvo::Player::Step(1.0 / 30);
    // Tested after Step, which moves the reels. The new spin starts in the same frame, so its cost
    // belongs to the measured time.
    if (stopping && std::all_of(m.reels.begin(), m.reels.end(), [](SlotsReel* r) { return r->Completed(); }))
      startSpin();
    const auto t1 = std::chrono::steady_clock::now();
    // Warm-up frames do the same work but leave no figures, which keeps first-time pool and buffer
    // growth out of the results.
    if (!measured) {
      if (kelvo::Tween::Count(wheel) == 0) turnWheel();
      continue;
    }
    allocations += gAllocations.load() - before;
    times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    if (kelvo::Tween::Count(wheel) == 0) turnWheel();  // outside the measured part: a new animation is set up once
  }
  std::sort(times.begin(), times.end());
  Figures f;
  // With an even count this is the upper of the two middle values: index 150 of 300. Sorting also
  // puts the slowest frame last.
  f.medianMs = times[times.size() / 2];
  f.maxMs = times.back();
  for (double t : times) f.meanMs += t / static_cast<double>(times.size());
  // A plain average, so rare allocations show as a fraction: 3 in 3000 frames give 0.001.
  f.allocationsPerFrame = static_cast<double>(allocations) / frames;
  f.frames = frames;
  f.spins = m.spinEnds;
  return f;
}

}  // namespace

// Exit code 0 after a run or --help, 2 for an unknown option.
int main(int argc, char** argv) {
  int frames = 3000;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick") == 0) {
      frames = 300;
    } else if (std::strcmp(argv[i], "--help") == 0) {
      std::printf("usage: slots_bench [--quick]\n");
      return 0;
    } else {
      std::fprintf(stderr, "slots_bench: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  kelvo::Log::SetEnabled(false);
  // Comes before Run, whose templates name the SlotsCell type by a string.
  RegisterSlotsComponents();
  const Figures f = Run(frames);
  std::printf("5x3 slot machine, %d symbols, %d frames, %d spins ended\n", kSymbols, f.frames, f.spins);
  std::printf("allocations per frame once warm: %.3f\n", f.allocationsPerFrame);
  // The share is based on the mean: 0.1 ms of 33.3 ms prints as 0.300 %.
  std::printf("frame (reels, pool, tween): mean %.4f ms = %.3f %% of the %.1f ms budget; median %.4f ms, max %.4f ms\n",
              f.meanMs, 100.0 * f.meanMs / kBudgetMs, kBudgetMs, f.medianMs, f.maxMs);
  kelvo::Player::Reset();
  return 0;
}
