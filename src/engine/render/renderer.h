#pragma once
// Renderer: runs the draw step of each frame. Player::onDraw collects the
// frame (every collector submits its draw commands, then the renderer orders
// them per camera into the draw list); Player::onPresent hands the frame to
// the backend. Without a backend frames are still collected, so headless
// runs and benchmarks see the same draw list. Main thread.

#include <functional>
#include <memory>

#include "engine/delegate/multicast.h"
#include "engine/render/backend.h"
#include "engine/render/draw_list.h"

namespace kelvo {

class Renderer {
 public:
  // Takes ownership; null removes the backend. The first call also hooks
  // the renderer into the frame loop's draw and present steps.
  static void SetBackend(std::unique_ptr<RenderBackend> backend);
  static RenderBackend* backend();
  // Hooks into the frame loop without a backend (idempotent).
  static void Install();

  // Collectors submit draw commands with Submit while they run; the late
  // ones run after all others (scene renderers, after the widget panels
  // have handed out this frame's render queues).
  static Multicast<>& collectors();
  static Multicast<>& lateCollectors();
  static void Submit(DrawCommand command);
  // The next command slot of the frame being collected, for a collector to
  // fill in place: its fields are reset, and its vertex list and texts keep
  // the room they had in an earlier frame, so a steady screen allocates
  // nothing. Outside the collect step a scratch slot that is never drawn
  // (with a warning).
  static DrawCommand& NextCommand();

  // The frame loop's steps; callable directly by tools and tests.
  static const Frame& Collect();
  static void Present();
  // Collect and present in one go (tools that render without the loop).
  static const Frame& RenderNow();

  // The last collected frame.
  static const Frame& lastFrame();
};

}  // namespace kelvo
