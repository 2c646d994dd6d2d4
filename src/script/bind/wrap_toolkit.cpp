// The widget toolkit as the scripts see it, under the names the scripts use
// (UIWidget, UILabel, UIEventListener, TweenPosition, ...), the render
// classes they need (Texture2D, Camera, Screen) and the small value types
// those take (Vector2, Color, Rect, Vector4). Every widget class is a
// component class `go:GetComponent("UILabel")` and `go:AddComponent(...)`
// name. One file per area (wrap_toolkit_*.cpp); this step runs them in order.

#include "script/bind/Registrations.h"
#include "script/bind/ToolkitWrap.h"

namespace LuaFramework::bind {

void RegisterToolkitClasses(lua_State* L) {
  using namespace toolkit_wrap;             // NOLINT: the steps of this area
  kelvo::gui::RegisterToolkitComponents();  // templates name the toolkit's components; a second call does nothing
  RegisterValueTypes(L);
  RegisterRender(L);
  RegisterWidgets(L);
  RegisterPanels(L);
  RegisterEvents(L);
  RegisterControls(L);
  RegisterLayout(L);
  RegisterTweens(L);
  RegisterMath(L);
}

}  // namespace LuaFramework::bind
