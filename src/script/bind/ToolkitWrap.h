#pragma once
// What the toolkit's registration files share: the toolkit's names, the
// checks of enumeration numbers and sizes, and one step per file
// (RegisterToolkitClasses in wrap_toolkit.cpp runs them in order).
// Widgets are scene components, so they travel as weak handles: a script
// holding a destroyed label gets an error naming the member. Enumerations
// are tables of numbers; a number outside an enumeration is refused.

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/math/color.h"
#include "engine/math/easing.h"
#include "engine/math/rect.h"
#include "engine/math/vector2.h"
#include "engine/physics2d/box_collider.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/render/texture.h"
#include "script/bind/BindCore.h"
#include "script/bind/Registrations.h"
#include "toolkit/UIButton.h"
#include "toolkit/UIButtonTint.h"
#include "toolkit/UICamera.h"
#include "toolkit/UIEventListener.h"
#include "toolkit/UIGrid.h"
#include "toolkit/UIInput.h"
#include "toolkit/UILabel.h"
#include "toolkit/UILayout.h"
#include "toolkit/UIMath.h"
#include "toolkit/UIPanel.h"
#include "toolkit/UIProgressBar.h"
#include "toolkit/UIRoot.h"
#include "toolkit/UIScrollView.h"
#include "toolkit/UISlider.h"
#include "toolkit/UISprite.h"
#include "toolkit/UITable.h"
#include "toolkit/UITexture.h"
#include "toolkit/UIToggle.h"
#include "toolkit/UIToolkit.h"
#include "toolkit/UITweener.h"
#include "toolkit/UIWidget.h"

namespace LuaFramework::bind::toolkit_wrap {

using kelvo::Behaviour;
using kelvo::Camera;
using kelvo::Color;
using kelvo::Component;
using kelvo::GameObject;
using kelvo::Rect;
using kelvo::Texture2D;
using kelvo::Transform;
using kelvo::Vector2;
using kelvo::Vector3;
using kelvo::gui::Vector4;
using namespace kelvo::gui;  // NOLINT: the toolkit's class names are the point of these files

// A script number as an enumerator of the enumeration's names; any other
// number is refused.
using bind::EnumValue;

// The root divides by its design sizes: zero or less is refused.
inline int Positive(int value) {
  if (value <= 0) throw BindError("a size is 1 or more, got " + std::to_string(value));
  return value;
}

void RegisterValueTypes(lua_State* L);  // wrap_toolkit_values.cpp
void RegisterRender(lua_State* L);      // wrap_toolkit_values.cpp
void RegisterWidgets(lua_State* L);     // wrap_toolkit_widgets.cpp
void RegisterPanels(lua_State* L);      // wrap_toolkit_widgets.cpp
void RegisterEvents(lua_State* L);      // wrap_toolkit_events.cpp
void RegisterControls(lua_State* L);    // wrap_toolkit_events.cpp
void RegisterLayout(lua_State* L);      // wrap_toolkit_layout.cpp
void RegisterTweens(lua_State* L);      // wrap_toolkit_tweens.cpp
void RegisterMath(lua_State* L);        // wrap_toolkit_math.cpp

}  // namespace LuaFramework::bind::toolkit_wrap
