// The toolkit's math library (UIMath) and the bounds it measures: class-wide
// functions over the scene objects and values the scripts hand in.

#include "script/bind/ToolkitWrap.h"

namespace LuaFramework::bind::toolkit_wrap {
namespace {

// Gives scripts the toolkit's measuring, coordinate, spring, colour and pivot functions, plus the
// bounds type that carries measurements back. The bindings are thin: arguments go straight to
// UIMath and its result is returned. UIMath takes cameras by reference, whereas scripts supply
// pointers that may be null, so each camera passes through Need, which throws a BindError instead
// of dereferencing null. Functions offered in several forms are registered several times under one
// name.
const Camera& Need(const Camera* camera) {
  if (camera == nullptr) throw BindError("a camera is needed");
  return *camera;
}

}  // namespace

// Repeated names are overloads. The bounds functions differ by argument count, while the two
// SpringLerp forms both take four arguments and differ only in whether the first two are numbers
// or Vector3 values.
void RegisterMath(lua_State* L) {
  // All members are read-only, so a script cannot alter a measured box. isEmpty comes from a
  // separate member and is not worked out from size, so an empty result is told by that flag.
  Class<Bounds>(L, "Bounds")
      .ReadOnly("min", [](const Bounds& b) { return b.min; })
      .ReadOnly("max", [](const Bounds& b) { return b.max; })
      .ReadOnly("center", [](const Bounds& b) { return b.center(); })
      .ReadOnly("size", [](const Bounds& b) { return b.size(); })
      .ReadOnly("isEmpty", [](const Bounds& b) { return b.empty; });

  Class<UIMath>(L, "UIMath")
      .Static("CalculateRelativeWidgetBounds",
              [](Transform* relativeTo, Transform* content) {
                // The short form leaves includeInactive out of the call altogether, so the C++
                // side decides what applies when a script does not say.
                return UIMath::CalculateRelativeWidgetBounds(relativeTo, content);
              },
              {"relativeTo", "content"})
      .Static("CalculateRelativeWidgetBounds",
              [](Transform* relativeTo, Transform* content, bool includeInactive) {
                // Here the script's choice is passed on explicitly. The lambda's parameter list
                // must match the three names that follow it.
                return UIMath::CalculateRelativeWidgetBounds(relativeTo, content, includeInactive);
              },
              {"relativeTo", "content", "includeInactive"})
      .Static("CalculateAbsoluteWidgetBounds",
              [](Transform* content) { return UIMath::CalculateAbsoluteWidgetBounds(content); }, {"content"})
      .Static("CalculateAbsoluteWidgetBounds",
              [](Transform* content, bool includeInactive) {
                // Same split as for the relative form, but without a reference transform: only the
                // content and the flag are given.
                return UIMath::CalculateAbsoluteWidgetBounds(content, includeInactive);
              },
              {"content", "includeInactive"})
      .Static("CalculateWidgetBounds",
              [](Transform* relativeTo, UIWidget* widget) { return UIMath::CalculateWidgetBounds(relativeTo, widget); },
              {"relativeTo", "widget"})
      .Static("FindCameraForLayer", [](int layer) { return UIMath::FindCameraForLayer(layer); }, {"layer"})
      .Static("ScreenToWorld",
              [](Camera* camera, const Vector2& screen) { return UIMath::ScreenToWorld(Need(camera), screen); },
              {"camera", "screen"})
      .Static("WorldToScreen",
              [](Camera* camera, const Vector3& world) { return UIMath::WorldToScreen(Need(camera), world); },
              {"camera", "world"})
      .Static("ScreenToLocal",
              [](Camera* camera, const Vector2& screen, Transform* relativeTo) {
                // The transform is passed on by reference, so null has to be stopped before the
                // dereference below. This test runs before Need, so when both are null the error
                // speaks of the transform and not the camera.
                if (relativeTo == nullptr) throw BindError("a transform is needed");
                return UIMath::ScreenToLocal(Need(camera), screen, *relativeTo);
              },
              {"camera", "screen", "relativeTo"})
      .Static("OverlayPosition",
              [](Camera* from, Camera* to, const Vector3& world) {
                // Both cameras are checked before the call is made. The order in which C++
                // evaluates the two checks is not fixed, but they throw the same message, so a
                // script sees no difference.
                return UIMath::OverlayPosition(Need(from), Need(to), world);
              },
              {"from", "to", "world"})
      .Static("ClampIndex", [](int index, int count) { return UIMath::ClampIndex(index, count); }, {"index", "count"})
      .Static("RepeatIndex", [](int index, int count) { return UIMath::RepeatIndex(index, count); }, {"index", "count"})
      .Static("Lerp", [](float from, float to, float factor) { return UIMath::Lerp(from, to, factor); },
              {"from", "to", "factor"})
      .Static("SpringFactor", [](float strength, float deltaTime) { return UIMath::SpringFactor(strength, deltaTime); },
              {"strength", "deltaTime"})
      .Static("SpringLerp",
              [](float from, float to, float strength, float deltaTime) {
                // The number form. Unlike Lerp, which is given a ready factor, it takes a strength
                // and the elapsed time, so a script passes its frame time here.
                return UIMath::SpringLerp(from, to, strength, deltaTime);
              },
              {"from", "to", "strength", "deltaTime"})
      .Static("SpringLerp",
              [](const Vector3& from, const Vector3& to, float strength, float deltaTime) {
                // The vector form, chosen when from and to are Vector3 values; strength and
                // deltaTime stay single numbers.
                return UIMath::SpringLerp(from, to, strength, deltaTime);
              },
              {"from", "to", "strength", "deltaTime"})
      .Static("SpringDampen",
              [](const Vector3& velocity, float strength, float deltaTime) {
                // Takes a velocity and returns the function's result. The argument is a const
                // reference, so the script must store what comes back to see any change.
                return UIMath::SpringDampen(velocity, strength, deltaTime);
              },
              {"velocity", "strength", "deltaTime"})
      .Static("ColorToHex", [](const Color& color) { return UIMath::ColorToHex(color); }, {"color"})
      .Static("HexToColor", [](std::uint32_t hex) { return UIMath::HexToColor(hex); }, {"hex"})
      .Static("GetPivotOffset",
              [](int pivot) { return UIMath::GetPivotOffset(EnumValue(UIWidget::kPivotNames, pivot)); }, {"pivot"})
      .Static("GetPivot", [](const Vector2& offset) { return UIMath::GetPivot(offset); }, {"offset"});
}

}  // namespace LuaFramework::bind::toolkit_wrap
