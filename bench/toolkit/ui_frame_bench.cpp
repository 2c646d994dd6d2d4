// UI frame figures against the 33 ms frame budget (30 frames per second):
// a 1000-widget screen's layout, draw list and batching with nothing drawn,
// the same with every widget refilled each frame, and a frame drawn by the
// offscreen backend. Prints the median frame time and its share of the
// budget, and the allocations of a frame with nothing drawn (the program
// counts its operator new calls); see bench/README.md.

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
#include "engine/render/camera.h"
#include "engine/render/offscreen/offscreen_backend.h"
#include "engine/render/renderer.h"
#include "engine/render/screen.h"
#include "engine/time/time.h"
#include "toolkit/UIAtlas.h"
#include "toolkit/UILabel.h"
#include "toolkit/UIPanel.h"
#include "toolkit/UIRoot.h"
#include "toolkit/UISprite.h"
#include "toolkit/UITexture.h"

namespace {
// Counts calls of the replaced operator new. main takes the difference around the first timed
// series only, so building the screen and the later series do not enter the printed figure.
std::atomic<long long> gAllocations{0};
}  // namespace

void* operator new(std::size_t size) {
  // Relaxed order is enough: only the total is read, and nothing else is synchronised through it.
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  // Size 0 becomes 1 because malloc(0) may return null, and that would be thrown as bad_alloc.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// These pair with the malloc above; leaving either delete form at its default would mix two
// allocators' rules.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using kelvo::GameObject;
using kelvo::Vector3;
using namespace kelvo::gui;

constexpr double kBudgetMs = 1000.0 / 30.0;

// Widgets in creation order, so widget w of panel p is at index p * 100 + w. nudge in main uses
// this flat order to pick its targets. The pointers do not own the widgets.
struct Screen {
  std::vector<UIWidget*> widgets;
};

std::shared_ptr<kelvo::Texture2D> AtlasPicture() {
  auto texture = std::make_shared<kelvo::Texture2D>(64, 64);
  // Red climbs with x from 0 to 252, which still fits a byte, so the columns differ and a sprite's
  // part of the atlas can be told apart.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) texture->SetPixel32(x, y, {static_cast<std::uint8_t>(x * 4), 120, 200, 255});
  return texture;
}

// 10 panels of 100 widgets: 60 sprites (simple, sliced, filled), 30 labels,
// 10 textures, in rows across the screen.
Screen Build() {
  GameObject* rootObject = GameObject::Create("UIRoot");
  // Layer 5 is set by hand on the root, the panels and the widgets, and the camera's mask has just
  // bit 5 on. An object added without the layer would fall outside that mask.
  rootObject->setLayer(5);
  rootObject->AddComponent<UIRoot>();
  auto* camera = GameObject::Create("Camera", rootObject->transform())->AddComponent<kelvo::Camera>();
  camera->setCullingMask(1u << 5);
  auto* atlas = GameObject::Create("atlas")->AddComponent<UIAtlas>();
  atlas->setTexture(AtlasPicture());
  // Four 16-pixel sprites side by side at x = 0, 16, 32 and 48 fill the 64-pixel width. Borders of
  // 4 leave an 8 by 8 centre for the sliced type to stretch.
  for (int i = 0; i < 4; ++i) {
    UISpriteData sprite;
    sprite.name = "s" + std::to_string(i);
    sprite.x = 16 * i;
    sprite.width = sprite.height = 16;
    sprite.borderLeft = sprite.borderRight = sprite.borderTop = sprite.borderBottom = 4;
    atlas->AddSprite(sprite);
  }
  // A second texture, separate from the atlas's own, shared by the UITexture widgets of all
  // panels.
  auto picture = AtlasPicture();
  Screen screen;
  for (int p = 0; p < 10; ++p) {
    GameObject* panelObject = GameObject::Create("panel" + std::to_string(p), rootObject->transform());
    panelObject->setLayer(5);
    auto* panel = panelObject->AddComponent<UIPanel>();
    panel->setDepth(p);
    // Panels 0, 3, 6 and 9 are clipped, so the figures cover both clipped and unclipped panels.
    if (p % 3 == 0) {
      panel->setClipping(UIPanel::Clipping::SoftClip);
      panel->setBaseClipRegion({0, 0, 1200, 700});
    }
    for (int w = 0; w < 100; ++w) {
      GameObject* object = GameObject::Create("w", panelObject->transform());
      object->setLayer(5);
      // A grid of 20 columns and 5 rows, 60 apart, with each panel shifted up by 5. Widget 57 of
      // panel 3 is in column 17 and row 2: x = -600 + 1020 = 420, y = -300 + 120 + 15 = -165.
      object->transform()->setLocalPosition(
          Vector3(-600.0f + (w % 20) * 60.0f, -300.0f + (w / 20) * 60.0f + p * 5.0f, 0));
      UIWidget* widget = nullptr;
      if (w < 60) {
        auto* sprite = object->AddComponent<UISprite>();
        sprite->setAtlas(atlas);
        sprite->setSpriteName("s" + std::to_string(w % 4));
        // The remainder by 3 shares the 60 sprites out evenly, 20 to a type, while the remainder
        // by 4 above rotates the atlas names, so types and names mix.
        sprite->setType(w % 3 == 0   ? UISprite::Type::Sliced
                        : w % 3 == 1 ? UISprite::Type::Simple
                                     : UISprite::Type::Filled);
        sprite->setFillAmount(0.7f);
        widget = sprite;
      } else if (w < 90) {
        auto* label = object->AddComponent<UILabel>();
        label->setFontSize(18);
        // Half of the labels are plain ASCII; the others add colour codes in brackets and Chinese
        // characters, which brings tag parsing and a wider glyph set into the text work.
        label->setText(w % 2 == 0 ? "Score 12345" : "[ffcc00]金币[-] 999");
        label->setOverflowMethod(UILabel::Overflow::ResizeFreely);
        widget = label;
      } else {
        auto* texture = object->AddComponent<UITexture>();
        texture->setMainTexture(picture);
        widget = texture;
      }
      widget->SetDimensions(50, 40);
      // Depth follows the creation order, so within a panel sprites, labels and textures form
      // three unbroken depth blocks.
      widget->setDepth(w);
      screen.widgets.push_back(widget);
    }
  }
  return screen;
}

// Calls work with the frame index, counted from 0 for each series, and times that call alone.
// frames must be at least 1, or there is no middle element to return.
template <class Work>
double MedianMs(int frames, Work&& work) {
  std::vector<double> times;
  // Reserving up front keeps the loop's push_back from allocating. The one reservation does fall
  // inside the allocation count in main: 1/300, about 0.003 a frame.
  times.reserve(frames);
  for (int i = 0; i < frames; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work(i);
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  // The upper middle value for an even count: index 15 of 30.
  return times[times.size() / 2];
}

// 5 ms, for example, prints as 15.00 % of the budget.
void Report(const char* what, double ms) {
  std::printf("%-58s %8.3f ms  %6.2f %% of the 33.3 ms budget\n", what, ms, ms / kBudgetMs * 100.0);
}

}  // namespace

int main(int argc, char** argv) {
  int frames = 300;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick") == 0) {
      frames = 30;
    } else if (std::strcmp(argv[i], "--help") == 0) {
      std::puts("usage: toolkit_ui_bench [--quick]\n  --quick  30 frames per figure instead of 300");
      return 0;
    } else {
      std::fprintf(stderr, "toolkit_ui_bench: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  kelvo::Log::SetEnabled(false);
  kelvo::Time::UseDeterministicClock();
  kelvo::Screen::SetSize(1280, 720);
  UIPanel::InstallRenderer();
  Screen screen = Build();
  kelvo::Player::Step(1.0 / 30);  // fonts and first fills

  // A few widgets move each frame, as in a live screen.
  auto nudge = [&screen](int frame) {
    // Indices ten at a time, 101 apart, so one frame never picks the same widget twice: frame 1
    // takes 37, 138 and so on to 946. The stride of 37 shares no factor with 1000, so successive
    // frames start from new places and reach all widget kinds. Even frames move by +1 in x, odd
    // ones by -1, which keeps the layout close to where it began.
    for (int k = 0; k < 10; ++k) {
      kelvo::Transform* t = screen.widgets[(frame * 37 + k * 101) % screen.widgets.size()]->transform();
      Vector3 p = t->localPosition();
      p.x += (frame % 2 == 0) ? 1.0f : -1.0f;
      t->setLocalPosition(p);
    }
  };
  // Read after the first Step, once the panels have gone through a frame.
  std::size_t drawCalls = 0;
  for (UIPanel* panel : UIPanel::list()) drawCalls += panel->drawCalls().size();
  std::printf("1000 widgets in 10 panels: %zu draw calls\n", drawCalls);

  const long long allocationsBefore = gAllocations.load();
  // The argument is evaluated before Report runs, so the whole series is over by the time the line
  // is printed.
  Report("frame, nothing drawn (layout, draw list, batching)", MedianMs(frames, [&](int f) {
           nudge(f);
           kelvo::Player::Step(1.0 / 30);
         }));
  std::printf("%-58s %8.1f\n", "allocations per frame, nothing drawn",
              static_cast<double>(gAllocations.load() - allocationsBefore) / frames);
  Report("frame, nothing drawn, every widget refilled", MedianMs(frames, [&](int f) {
           // Marking all 1000 widgets is part of the timed work, and the same nudge follows, so
           // the gap to the first figure is the price of refilling.
           for (UIWidget* widget : screen.widgets) widget->MarkAsChanged();
           nudge(f);
           kelvo::Player::Step(1.0 / 30);
         }));
  // Installed only now, because the two series above are meant to run without a backend. The
  // renderer takes ownership.
  kelvo::Renderer::SetBackend(std::make_unique<kelvo::OffscreenRenderBackend>());
  // A tenth of the frames, but no fewer than 10: 300 gives 30, and --quick's 30 gives 10 rather
  // than 3.
  Report("frame drawn by the offscreen backend at 1280x720", MedianMs(std::max(10, frames / 10), [&](int f) {
           nudge(f);
           kelvo::Player::Step(1.0 / 30);
         }));
  // The backend is removed before the scene is reset.
  kelvo::Renderer::SetBackend(nullptr);
  kelvo::Player::Reset();
  return 0;
}
