/*
 * Collects draw commands into a frame, sorts them per camera and hands the result to the backend.
 * Collect opens a window in which collectors may call Submit or NextCommand, then builds the draw
 * order and swaps the finished frame into `last`, which Present reads. All of this shares one
 * static state, whose two frames trade places so that their lists are reused.
 */
#include "engine/render/renderer.h"

#include <algorithm>
#include <numeric>

#include "engine/core/player.h"
#include "engine/core/transform.h"
#include "engine/log/log.h"
#include "engine/render/screen.h"
#include "engine/time/time.h"

namespace kelvo {
namespace {

struct RendererState {
  std::unique_ptr<RenderBackend> backend;
  Multicast<> collectors;
  Multicast<> lateCollectors;
  Frame building;
  Frame last;
  std::size_t used = 0;      // command slots of `building` filled so far
  std::vector<int> byQueue;  // the sort of the frame's commands, reused
  bool collecting = false;
  bool installed = false;
};

// Built on first use, so callers need not care about the initialization order of other statics.
RendererState& state() {
  static RendererState renderer;
  return renderer;
}

CameraView ViewOf(const Camera& camera) {
  CameraView view;
  view.name = camera.gameObject()->name();
  view.depth = camera.depth();
  view.position = camera.transform()->position();
  view.orthographicSize = camera.orthographicSize();
  view.cullingMask = camera.cullingMask();
  view.clearFlags = camera.clearFlags();
  view.backgroundColor = camera.backgroundColor();
  // The camera's rect is in fractions of the screen and is scaled to pixels here.
  view.pixelRect = Rect(camera.rect().x * Screen::width(), camera.rect().y * Screen::height(),
                        static_cast<float>(camera.pixelWidth()), static_cast<float>(camera.pixelHeight()));
  for (ImageEffect* effect : camera.gameObject()->GetComponents<ImageEffect>()) {
    if (effect->isActiveAndEnabled()) view.effects.push_back(effect->handle<ImageEffect>());
  }
  return view;
}

}  // namespace

// Maps the orthographic view to its pixel rectangle, ignoring z. With size 5 and an 800 by 400
// rectangle at the origin, the half width is 10, so a point 5 to the right of the camera lands at
// x = 600. Points outside the view are not clamped, and the rectangle must not have zero width or
// height.
Vector2 CameraView::WorldToScreen(const Vector3& world) const {
  const float halfHeight = orthographicSize;
  const float halfWidth = orthographicSize * pixelRect.width / pixelRect.height;
  return {pixelRect.x + ((world.x - position.x) / halfWidth * 0.5f + 0.5f) * pixelRect.width,
          pixelRect.y + ((world.y - position.y) / halfHeight * 0.5f + 0.5f) * pixelRect.height};
}

void Renderer::Install() {
  RendererState& s = state();
  // A second registration would collect and present twice per frame.
  if (s.installed) return;
  s.installed = true;
  Player::onDraw().Add([] { Collect(); });
  Player::onPresent().Add([] { Present(); });
}

void Renderer::SetBackend(std::unique_ptr<RenderBackend> backend) {
  // Runs for a null backend too, so frames are still collected without one.
  Install();
  state().backend = std::move(backend);
}

RenderBackend* Renderer::backend() { return state().backend.get(); }
Multicast<>& Renderer::collectors() { return state().collectors; }
Multicast<>& Renderer::lateCollectors() { return state().lateCollectors; }

void Renderer::Submit(DrawCommand command) {
  RendererState& s = state();
  if (!s.collecting) {
    Log::Warning("Renderer::Submit outside the collect step: the draw command is dropped");
    return;
  }
  // The moved-in command replaces the slot's contents; filling a slot from NextCommand directly is
  // what reuses its lists.
  NextCommand() = std::move(command);
}

// Fill the returned slot before asking for another, since growing the command list may move
// earlier ones.
DrawCommand& Renderer::NextCommand() {
  RendererState& s = state();
  if (!s.collecting) {
    Log::Warning("Renderer::NextCommand outside the collect step: the draw command is dropped");
    static DrawCommand scratch;
    scratch = DrawCommand{};
    return scratch;
  }
  if (s.used == s.building.commands.size()) {
    s.building.commands.emplace_back();
    return s.building.commands[s.used++];
  }
  DrawCommand& slot = s.building.commands[s.used++];
  // This slot still holds a command from an older frame. A field added to DrawCommand needs a
  // reset here as well, or its old value shows up in the new frame.
  slot.vertices.clear();
  slot.texture.reset();
  slot.shader.assign(shaders::kColored);
  slot.renderQueue = render_queue::kTransparent;
  slot.layer = 0;
  slot.clipped = false;
  slot.clip = Rect();
  slot.softness = Vector2();
  slot.name.clear();
  slot.sourceId = 0;
  return slot;
}

const Frame& Renderer::Collect() {
  RendererState& s = state();
  // The new frame is built in the lists of the frame before the last one,
  // whose room they keep; the last frame stays as it is until this one
  // replaces it.
  s.building.cameras.clear();
  s.building.order.clear();
  s.used = 0;
  s.building.screenWidth = Screen::width();
  s.building.screenHeight = Screen::height();
  s.building.number = static_cast<std::uint64_t>(Time::frameCount());
  s.collecting = true;
  try {
    s.collectors();
    s.lateCollectors();
  } catch (...) {
    // Closes the window before passing the exception on, so later submissions are still refused.
    // The last frame stays untouched, as the swap is not reached.
    s.collecting = false;
    throw;
  }
  s.collecting = false;

  Frame& frame = s.building;
  // Cuts off slots left from a longer earlier frame, which would otherwise be sorted and drawn
  // again.
  frame.commands.resize(s.used);
  std::vector<int>& byQueue = s.byQueue;
  byQueue.resize(frame.commands.size());
  std::iota(byQueue.begin(), byQueue.end(), 0);
  // Sorts indices, not the commands themselves. Stability keeps submission order within a queue:
  // queues 3000, 2000, 3000 give the order 1, 0, 2.
  std::stable_sort(byQueue.begin(), byQueue.end(),
                   [&frame](int a, int b) { return frame.commands[a].renderQueue < frame.commands[b].renderQueue; });
  for (Camera* camera : Camera::allCameras()) {
    const int cameraIndex = static_cast<int>(frame.cameras.size());
    frame.cameras.push_back(ViewOf(*camera));
    for (int command : byQueue) {
      // A command is listed once for every camera whose mask includes its layer, and not at all if
      // none does.
      if (LayerMask::Contains(camera->cullingMask(), frame.commands[command].layer)) {
        frame.order.push_back({cameraIndex, command});
      }
    }
  }
  std::swap(s.last, s.building);  // `building` keeps the older lists for the next frame
  // The reference names the shared `last` frame, so its contents change with the next Collect.
  return s.last;
}

void Renderer::Present() {
  RendererState& s = state();
  // Presents whatever was collected last, so calling it again without a Collect hands over the
  // same frame.
  if (s.backend) s.backend->Present(s.last);
}

const Frame& Renderer::RenderNow() {
  const Frame& frame = Collect();
  Present();
  return frame;
}

const Frame& Renderer::lastFrame() { return state().last; }

}  // namespace kelvo
