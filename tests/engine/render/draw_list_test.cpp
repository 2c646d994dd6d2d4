/*
 * Checks which draw commands reach the backend, for which camera and in what order, and how an
 * orthographic camera maps world to screen. Tests queue commands with Add, a collector submits
 * them again in each frame run by StepFrames, and the null backend keeps the last frame for Drawn
 * to read. Commands have to pass through the collector, because Submit has no effect outside the
 * collect step.
 */
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/null/null_backend.h"
#include "engine/render/renderer.h"
#include "engine/render/screen.h"
#include "support/engine_world.h"

namespace kelvo {
namespace {

class DrawListTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Screen::SetSize(200, 100);
    auto backend = std::make_unique<NullRenderBackend>();
    // The raw pointer is taken before ownership moves to Renderer, so it is valid only while that
    // backend stays installed.
    null_ = backend.get();
    Renderer::SetBackend(std::move(backend));
    token_ = Renderer::collectors().Add([this] {
      for (const DrawCommand& c : submitted_) Renderer::Submit(c);
    });
  }
  void TearDown() override {
    // The collector captures this, so it has to go before the fixture is destroyed or a later
    // frame would call into a dead object.
    Renderer::collectors().Remove(token_);
    EngineTest::TearDown();
  }
  Camera* MakeCamera(const char* name, float depth, std::uint32_t mask) {
    auto* camera = GameObject::Create(name)->AddComponent<Camera>();
    camera->setDepth(depth);
    camera->setCullingMask(mask);
    return camera;
  }
  // Only stores the command; the collector submits it when a frame runs, and again in each later
  // frame.
  void Add(const char* name, int queue, int layer) {
    DrawCommand c;
    c.name = name;
    c.renderQueue = queue;
    c.layer = layer;
    submitted_.push_back(c);
  }
  // "camera:command" for every drawn item of the last presented frame.
  std::vector<std::string> Drawn() const {
    std::vector<std::string> out;
    const Frame* frame = null_->lastFrame();
    if (frame == nullptr) return out;
    for (const DrawItem& item : frame->order) {
      // Draw items hold indices into the frame's own camera and command lists, so both names are
      // looked up there.
      out.push_back(frame->cameras[item.camera].name + ":" + frame->commands[item.command].name);
    }
    return out;
  }

  NullRenderBackend* null_ = nullptr;
  std::vector<DrawCommand> submitted_;
  Multicast<>::Token token_ = 0;
};

TEST_F(DrawListTest, CamerasByDepthThenQueueThenSubmissionOrder) {
  MakeCamera("ui", 5, 1u << 5);
  MakeCamera("world", -1, 1u << 0);
  MakeCamera("all", 5, LayerMask::kEverything);  // same depth as ui: after it
  // Submitted first but drawn after a3000 and c3000, because its queue is higher. Those two share
  // a queue and keep their submission order, although w2000 came between them.
  Add("b3001", 3001, 5);
  Add("a3000", 3000, 5);
  Add("w2000", 2000, 0);
  Add("c3000", 3000, 5);
  StepFrames(1);
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"world:w2000", "ui:a3000", "ui:c3000", "ui:b3001", "all:w2000",
                                               "all:a3000", "all:c3000", "all:b3001"}));
  // Three cameras still make a single presented frame.
  EXPECT_EQ(null_->presentedCount(), 1);
}

TEST_F(DrawListTest, DisabledCamerasAndInactiveObjectsDrawNothing) {
  Camera* off = MakeCamera("off", 0, LayerMask::kEverything);
  Camera* hidden = MakeCamera("hidden", 1, LayerMask::kEverything);
  MakeCamera("on", 2, LayerMask::kEverything);
  // Two ways to silence a camera: disabling the component, and deactivating the object that holds
  // it.
  off->setEnabled(false);
  hidden->gameObject()->SetActive(false);
  Add("x", 3000, 0);
  StepFrames(1);
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"on:x"}));
  off->setEnabled(true);
  StepFrames(1);
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"off:x", "on:x"}));
}

TEST_F(DrawListTest, SubmitOutsideTheCollectStepIsDropped) {
  MakeCamera("cam", 0, LayerMask::kEverything);
  DrawCommand stray;
  stray.name = "stray";
  // This bypasses the collector, and submitted_ is empty, so nothing else could put an item into
  // the frame.
  Renderer::Submit(stray);
  StepFrames(1);
  EXPECT_TRUE(Drawn().empty());
}

TEST_F(DrawListTest, OrthographicCameraMapsWorldToScreenPixels) {
  Camera* camera = MakeCamera("cam", 0, LayerMask::kEverything);
  // At z = -5 the camera is 5 units from the plane z = 0, which is the third component of each
  // screen point below.
  camera->transform()->setPosition({10, 20, -5});
  camera->setOrthographicSize(2);
  // Screen 200x100: aspect 2, so x spans 10 ± 4 and y spans 20 ± 2.
  struct Case {
    Vector3 world;
    Vector3 screen;
  } cases[] = {
      {{10, 20, 0}, {100, 50, 5}}, {{6, 18, 0}, {0, 0, 5}}, {{14, 22, 0}, {200, 100, 5}}, {{11, 19, 0}, {125, 25, 5}}};
  for (const Case& c : cases) {
    EXPECT_TRUE(Vector3::Approximately(camera->WorldToScreenPoint(c.world), c.screen)) << c.world.x << "," << c.world.y;
    // The way back needs the depth as well: z = 5 in the screen point is what returns world z = 0.
    EXPECT_TRUE(Vector3::Approximately(camera->ScreenToWorldPoint(c.screen), c.world));
  }
}

}  // namespace
}  // namespace kelvo
