/*
 * Stateless helpers for UI code: widget bounds, conversions between screen, world and local space,
 * index and spring arithmetic, colour packing and pivot lookup. Most stand alone; ScreenToLocal
 * builds on ScreenToWorld, and both SpringLerp forms take their blend from SpringFactor. Bad input
 * mostly yields a neutral result, such as empty bounds, a null camera or index -1, which callers
 * need to check for.
 */
#include "toolkit/UIMath.h"

#include <algorithm>
#include <cmath>

#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "toolkit/UICamera.h"

namespace kelvo::gui {

Bounds UIMath::CalculateRelativeWidgetBounds(const Transform* relativeTo, const Transform* content,
                                             bool includeInactive) {
  return gui::CalculateRelativeWidgetBounds(relativeTo, content, includeInactive);
}

// Merges world corners unconverted, so the box is aligned to the world axes.
Bounds UIMath::CalculateAbsoluteWidgetBounds(const Transform* content, bool includeInactive) {
  Bounds bounds;
  if (content == nullptr) return bounds;
  for (const UIWidget* widget : content->gameObject()->GetComponentsInChildren<UIWidget>(includeInactive)) {
    if (!widget->enabled()) continue;
    for (const Vector3& corner : widget->worldCorners()) bounds.Encapsulate(corner);
  }
  return bounds;
}

// Measures this one widget without its children, and counts it even when disabled.
Bounds UIMath::CalculateWidgetBounds(const Transform* relativeTo, const UIWidget* widget) {
  Bounds bounds;
  if (relativeTo == nullptr || widget == nullptr) return bounds;
  for (const Vector3& corner : widget->worldCorners()) bounds.Encapsulate(relativeTo->InverseTransformPoint(corner));
  return bounds;
}

Camera* UIMath::FindCameraForLayer(int layer) {
  // The mask has 32 bits, and shifting by a negative or larger amount would be undefined.
  if (layer < 0 || layer > 31) return nullptr;
  const std::uint32_t bit = 1u << static_cast<unsigned>(layer);
  // The first match wins, so the order of UICamera::list() decides when several cameras draw the
  // layer.
  for (UICamera* camera : UICamera::list()) {
    if ((camera->cachedCamera()->cullingMask() & bit) != 0) return camera->cachedCamera();
  }
  return nullptr;
}

Vector3 UIMath::ScreenToWorld(const Camera& camera, Vector2 screen) {
  // The camera's z maps to screen depth 0; asking for -z lands on the plane z = 0.
  return camera.ScreenToWorldPoint({screen.x, screen.y, -camera.transform()->position().z});
}

Vector2 UIMath::WorldToScreen(const Camera& camera, const Vector3& world) {
  const Vector3 screen = camera.WorldToScreenPoint(world);
  return {screen.x, screen.y};
}

Vector3 UIMath::ScreenToLocal(const Camera& camera, Vector2 screen, const Transform& relativeTo) {
  Vector3 local = relativeTo.InverseTransformPoint(ScreenToWorld(camera, screen));
  // Flattens the point onto relativeTo's own plane.
  local.z = 0.0f;
  return local;
}

Vector3 UIMath::OverlayPosition(const Camera& from, const Camera& to, const Vector3& world) {
  // Viewport coordinates link the two cameras: a point at the centre of `from` lands at the centre
  // of `to`. The z is then taken from `world`, so the placed point keeps its depth.
  const Vector3 viewport = from.WorldToViewportPoint(world);
  Vector3 placed = to.ViewportToWorldPoint({viewport.x, viewport.y, 0.0f});
  placed.z = world.z;
  return placed;
}

int UIMath::ClampIndex(int index, int count) {
  if (count <= 0) return -1;
  return std::clamp(index, 0, count - 1);
}

int UIMath::RepeatIndex(int index, int count) {
  if (count <= 0) return -1;
  const int wrapped = index % count;
  // The remainder takes the sign of the index: -1 % 3 is -1, which becomes 2.
  return wrapped < 0 ? wrapped + count : wrapped;
}

float UIMath::Lerp(float from, float to, float factor) { return from + (to - from) * std::clamp(factor, 0.0f, 1.0f); }

float UIMath::SpringFactor(float strength, float deltaTime) {
  // Written as negated comparisons so that NaN also gives 0, meaning no movement.
  if (!(strength > 0.0f) || !(deltaTime > 0.0f)) return 0.0f;
  // Exponential decay makes the result independent of the frame rate: two steps of half the time
  // leave the same remainder as one full step. Strength 10 over 0.1 seconds covers about 63% of
  // the way.
  return 1.0f - std::exp(-strength * deltaTime);
}

float UIMath::SpringLerp(float from, float to, float strength, float deltaTime) {
  return from + (to - from) * SpringFactor(strength, deltaTime);
}

Vector3 UIMath::SpringLerp(const Vector3& from, const Vector3& to, float strength, float deltaTime) {
  return from + (to - from) * SpringFactor(strength, deltaTime);
}

Vector3 UIMath::SpringDampen(const Vector3& velocity, float strength, float deltaTime) {
  if (!(strength > 0.0f) || !(deltaTime > 0.0f)) return velocity;
  // The velocity keeps the share that SpringFactor would remove, so it decays at the same rate.
  return velocity * std::exp(-strength * deltaTime);
}

namespace {

std::uint32_t ToByte(float channel) {
  // NaN counts as 0.
  const float held = channel > 0.0f ? std::min(channel, 1.0f) : 0.0f;
  // Rounds to nearest, with halves going up: 0.5 gives 127.5 and so 128.
  return static_cast<std::uint32_t>(std::lround(held * 255.0f));
}

}  // namespace

std::uint32_t UIMath::ColorToHex(const Color& color) {
  // Red is the highest byte and alpha the lowest, so opaque red is 0xFF0000FF. HexToColor reads
  // the same order.
  return (ToByte(color.r) << 24) | (ToByte(color.g) << 16) | (ToByte(color.b) << 8) | ToByte(color.a);
}

Color UIMath::HexToColor(std::uint32_t hex) {
  return Color::FromBytes(static_cast<std::uint8_t>(hex >> 24), static_cast<std::uint8_t>(hex >> 16),
                          static_cast<std::uint8_t>(hex >> 8), static_cast<std::uint8_t>(hex));
}

Vector2 UIMath::GetPivotOffset(UIWidget::Pivot pivot) { return UIWidget::PivotOffsetOf(pivot); }

UIWidget::Pivot UIMath::GetPivot(Vector2 offset) {
  using Pivot = UIWidget::Pivot;
  // Column 0..2 from the left, row 0..2 from the top.
  const int column = offset.x < 1.0f / 3.0f ? 0 : (offset.x > 2.0f / 3.0f ? 2 : 1);
  const int row = offset.y > 2.0f / 3.0f ? 0 : (offset.y < 1.0f / 3.0f ? 2 : 1);
  static constexpr Pivot kGrid[3][3] = {{Pivot::TopLeft, Pivot::Top, Pivot::TopRight},
                                        {Pivot::Left, Pivot::Center, Pivot::Right},
                                        {Pivot::BottomLeft, Pivot::Bottom, Pivot::BottomRight}};
  return kGrid[row][column];
}

}  // namespace kelvo::gui
