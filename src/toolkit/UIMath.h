#pragma once
// UIMath: the small computations game scripts ask of the toolkit: bounds of
// a widget or of a hierarchy in another object's space, conversions between
// screen pixels and the world through a UI camera, index clamping and
// wrapping, frame-rate independent spring steps, colours as 0xRRGGBBAA
// integers, and the offsets of the pivots. Pure functions over the scene
// they are given; main thread (they read transforms and cameras).

#include <cstdint>

#include "engine/math/color.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"
#include "toolkit/UILayout.h"
#include "toolkit/UIWidget.h"

namespace kelvo {
class Camera;
class Transform;
}  // namespace kelvo

namespace kelvo::gui {

struct UIMath {
  // --- bounds, in design pixels of `relativeTo`'s local space -------------
  // Every enabled widget on `content` and below it (inactive objects with
  // includeInactive); empty when there is none or an argument is null.
  static Bounds CalculateRelativeWidgetBounds(const Transform* relativeTo, const Transform* content,
                                              bool includeInactive = false);
  // The same in world space.
  static Bounds CalculateAbsoluteWidgetBounds(const Transform* content, bool includeInactive = false);
  // One widget's own corners, whatever its children and its enabled flag.
  static Bounds CalculateWidgetBounds(const Transform* relativeTo, const UIWidget* widget);

  // --- screen and world -----------------------------------------------------
  // The UI camera whose culling mask draws `layer` (the first by depth),
  // else null; a layer outside 0..31 has none.
  static Camera* FindCameraForLayer(int layer);
  // A screen pixel (bottom-left origin) as a world point on the plane z = 0.
  static Vector3 ScreenToWorld(const Camera& camera, Vector2 screen);
  static Vector2 WorldToScreen(const Camera& camera, const Vector3& world);
  // A screen pixel in `relativeTo`'s local space (z = 0 there): where to put
  // a child so that it shows under the pointer.
  static Vector3 ScreenToLocal(const Camera& camera, Vector2 screen, const Transform& relativeTo);
  // The world point under `to` that shows at the same screen pixel as
  // `world` under `from` (a UI marker over an object of another camera).
  static Vector3 OverlayPosition(const Camera& from, const Camera& to, const Vector3& world);

  // --- indices --------------------------------------------------------------
  // `index` held within 0..count-1; -1 when there are no items.
  static int ClampIndex(int index, int count);
  // `index` wrapped into 0..count-1 both ways (-1 is the last); -1 when
  // there are no items.
  static int RepeatIndex(int index, int count);

  // --- interpolation ----------------------------------------------------------
  // from + (to - from) * factor, the factor held in 0..1.
  static float Lerp(float from, float to, float factor);
  // The share of the way a spring of `strength` (per second) covers in
  // `deltaTime`: 1 - e^(-strength * deltaTime), so two half steps go as far
  // as one whole step. 0 for no time or no strength.
  static float SpringFactor(float strength, float deltaTime);
  static float SpringLerp(float from, float to, float strength, float deltaTime);
  static Vector3 SpringLerp(const Vector3& from, const Vector3& to, float strength, float deltaTime);
  // A velocity after `deltaTime` of damping: velocity * e^(-strength * deltaTime).
  static Vector3 SpringDampen(const Vector3& velocity, float strength, float deltaTime);

  // --- colours ----------------------------------------------------------------
  // 0xRRGGBBAA, each channel held in 0..1 and rounded to a byte.
  static std::uint32_t ColorToHex(const Color& color);
  static Color HexToColor(std::uint32_t hex);

  // --- pivots ---------------------------------------------------------------
  // The pivot's place in its rectangle: (0, 0) bottom-left to (1, 1) top-right.
  static Vector2 GetPivotOffset(UIWidget::Pivot pivot);
  // The pivot nearest an offset (each axis in thirds).
  static UIWidget::Pivot GetPivot(Vector2 offset);
};

}  // namespace kelvo::gui
