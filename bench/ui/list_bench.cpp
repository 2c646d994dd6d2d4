// Scrolling a long list: the frame time of a 10,000-row list (rows out of
// view switched off) next to a 100-row list doing the same scroll, and its
// share of the 33.3 ms frame budget. Five rounds; each prints the median
// frame of 300 scrolled frames. See bench/README.md.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/log/log.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/time/time.h"
#include "toolkit/UIPanel.h"
#include "toolkit/UIRoot.h"
#include "toolkit/UITexture.h"
#include "ui/LargeList.h"

namespace {

using kelvo::GameObject;
using kelvo::Vector3;
namespace gui = kelvo::gui;

// One frame at 30 frames per second, about 33.33 ms; main divides the long list's median by it.
constexpr double kBudgetMs = 1000.0 / 30.0;
// Used both as the grid's cell height and for the scroll span in MedianFrameMs, so the two cannot
// drift apart.
constexpr float kRow = 60.0f;

// The two components of the built view. They belong to its game objects, so a List is stale after
// the Player::Reset that opens the next measurement.
struct List {
  UIScrollViewForLargeList* scroll = nullptr;
  UIGridForLargeList* grid = nullptr;
};

// Builds root, camera, clipped view, grid and rows afresh for each measurement. The camera's mask
// has only bit 5 set, which matches the layer 5 given to the root, the view and each row.
List Build(int rows) {
  GameObject* rootObject = GameObject::Create("UIRoot");
  rootObject->setLayer(5);
  rootObject->AddComponent<gui::UIRoot>();
  GameObject::Create("Camera", rootObject->transform())->AddComponent<kelvo::Camera>()->setCullingMask(1u << 5);
  GameObject* view = GameObject::Create("View", rootObject->transform());
  view->setLayer(5);
  auto* panel = view->AddComponent<gui::UIPanel>();
  panel->setClipping(gui::UIPanel::Clipping::SoftClip);
  // 600 units of height at 60 a row show about ten rows, whatever the length of the list.
  panel->setBaseClipRegion({0, 0, 400, 600});
  List list;
  list.scroll = view->AddComponent<UIScrollViewForLargeList>();
  list.scroll->movement = gui::UIScrollView::Movement::Vertical;
  list.scroll->restrictWithinPanel = false;
  GameObject* gridObject = GameObject::Create("Grid", view->transform());
  // With the clip area 600 high around 0, its top is at 300. A first row centred on 270 reaches
  // exactly up to it, since half a row is 30.
  gridObject->transform()->setLocalPosition(Vector3(0, 270, 0));
  list.grid = gridObject->AddComponent<UIGridForLargeList>();
  list.grid->maxPerLine = 1;
  list.grid->cellHeight = kRow;
  // One small texture is shared by all the rows, so the lists differ in row count and not in
  // texture data.
  auto picture = std::make_shared<kelvo::Texture2D>(4, 4);
  for (int i = 0; i < rows; ++i) {
    GameObject* row = GameObject::Create("Row " + std::to_string(i), gridObject->transform());
    row->setLayer(5);
    auto* texture = row->AddComponent<gui::UITexture>();
    texture->setMainTexture(picture);
    // 56 high in a 60-unit cell leaves a gap of 4 between rows.
    texture->SetDimensions(380, 56);
  }
  return list;
}

// The median frame of `frames` frames that each scroll the list by 7 px.
double MedianFrameMs(int rows, int frames) {
  // Starts over from an empty scene, so the 100-row run does not carry the 10,000 rows of the run
  // before it.
  kelvo::Player::Reset();
  kelvo::Time::UseDeterministicClock();
  List list = Build(rows);
  kelvo::Player::Step(1.0 / 30);  // layout, first culling, first fills
  std::vector<double> times;
  // The distance to the list's end, capped at 6000: 100 rows give 6000 - 600 = 5400, and 10,000
  // rows give the cap. 300 frames of 7 travel 2100, so both lists take identical steps. With ten
  // rows or fewer the span is not positive and the list stays put.
  const float span = std::min(static_cast<float>(rows) * kRow - 600.0f, 6000.0f);
  float moved = 0;
  for (int f = 0; f < frames; ++f) {
    float step = 7.0f;
    // At the span the list jumps back by all it has moved. step must be taken from moved before
    // moved is cleared.
    if (moved + step > span)
      step = -moved, moved = 0;
    else
      moved += step;
    // The time covers both the scroll call and the frame that reacts to it; choosing the step
    // stays outside.
    const auto start = std::chrono::steady_clock::now();
    list.scroll->MoveRelative(Vector3(0, step, 0));
    kelvo::Player::Step(1.0 / 30);
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf("usage: ui_list_bench [--quick]\n  scrolls a 10,000-row and a 100-row list, five rounds\n");
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--quick") != 0) {
    std::fprintf(stderr, "ui_list_bench: unknown option %s\n", argv[1]);
    return 2;
  }
  // Any other argument has returned by now, so a remaining one can only be --quick.
  const int frames = argc > 1 ? 30 : 300;
  kelvo::Log::SetEnabled(false);
  // Set once ahead of the rounds; the measurements reset the player but do not repeat these calls.
  kelvo::Screen::SetSize(1280, 720);
  gui::UIPanel::InstallRenderer();
  // Long and short lists alternate, so a slow spell of the machine tends to touch both sides of a
  // ratio.
  for (int round = 1; round <= 5; ++round) {
    const double longList = MedianFrameMs(10000, frames);
    const double shortList = MedianFrameMs(100, frames);
    // A ratio near 1 means the rows out of view cost almost nothing; one near 100 would mean that
    // the cost grows with the row count.
    std::printf("round %d: 10,000 rows %.3f ms (%.2f %% of the 33.3 ms budget), 100 rows %.3f ms, ratio %.2f\n", round,
                longList, longList / kBudgetMs * 100.0, shortList, longList / shortList);
  }
  kelvo::Player::Reset();
  return 0;
}
