/*
 * Plays scripted clicks as queued mouse input while the frame loop runs. InstallScriptedClicks
 * adds one frame-start handler that compares the current frame with each click, and ScreenPointOf
 * turns the named object into a screen point for it. Install it before the loop reaches the first
 * click's frame, since a frame that has passed is not made up for.
 */
#include "ScriptedInput.h"

#include <optional>

#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/log/log.h"
#include "engine/render/camera.h"
#include "engine/time/time.h"
#include "toolkit/UIWidget.h"

namespace {

// The screen point of the object's widget centre, through the highest
// camera that draws the object's layer.
std::optional<kelvo::Vector2> ScreenPointOf(kelvo::GameObject* object) {
  // The object's own position is the fallback when it has no widget.
  kelvo::Vector3 world = object->transform()->position();
  if (auto* widget = object->GetComponent<kelvo::gui::UIWidget>()) {
    const auto corners = widget->worldCorners();
    // Corners 0 and 2 lie opposite each other, so their average is the centre: (0, 0) and (100,
    // 40) give (50, 20).
    world = (corners[0] + corners[2]) * 0.5f;
  }
  // Layer 5 gives bit 32, the form a culling mask is tested with.
  const std::uint32_t layerBit = 1u << static_cast<unsigned>(object->layer());
  std::vector<kelvo::Camera*> cameras = kelvo::Camera::allCameras();
  // Walks the list backwards so that the highest camera is tried first.
  for (auto camera = cameras.rbegin(); camera != cameras.rend(); ++camera) {
    if (((*camera)->cullingMask() & layerBit) == 0) continue;
    const kelvo::Vector3 screen = (*camera)->WorldToScreenPoint(world);
    return kelvo::Vector2(screen.x, screen.y);
  }
  return std::nullopt;
}

}  // namespace

void InstallScriptedClicks(const std::vector<ScriptedClick>& clicks) {
  if (clicks.empty()) return;
  // The list is captured by value because the handler outlives this call.
  kelvo::Player::onFrameStart().Add([clicks] {
    const int frame = kelvo::Time::frameCount();
    for (const ScriptedClick& click : clicks) {
      // Must stand before the skip below: a click at frame 30 is released at 31, when the frame no
      // longer matches.
      if (frame == click.frame + 1) kelvo::Input::QueueMouseButton(0, false);
      if (frame != click.frame) continue;
      kelvo::GameObject* object = kelvo::GameObject::Find(click.path);
      const std::optional<kelvo::Vector2> point = object != nullptr ? ScreenPointOf(object) : std::nullopt;
      if (!point) {
        kelvo::Log::Warning("shell: --click in frame " + std::to_string(frame) + ": " +
                            (object == nullptr ? "no active object at " : "no camera draws ") +
                            click.path.substr(0, 80));
        continue;
      }
      kelvo::Log::Info("shell: click on " + click.path + " at (" + std::to_string(static_cast<int>(point->x)) + ", " +
                       std::to_string(static_cast<int>(point->y)) + ") in frame " + std::to_string(frame));
      // The move is queued before the press so that the press lands on the new point.
      kelvo::Input::QueueMouseMove(*point);
      kelvo::Input::QueueMouseButton(0, true);
    }
  });
}
