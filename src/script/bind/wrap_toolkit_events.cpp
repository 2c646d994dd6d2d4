// Events and controls: BoxCollider and BoxCollider2D, UICamera with its notification lists
// and touch records, UIEventListener, UIButtonTint, UIButton, UIToggle, UIProgressBar,
// UISlider, UIInput.

#include "script/bind/ToolkitWrap.h"

namespace LuaFramework::bind::toolkit_wrap {

// Builds the script classes for colliders, pointer and key events, and the controls that respond
// to them. Events can be heard at three levels: class-wide lists on UICamera, lists on a single
// UIEventListener, and the controls' own lists such as onClick or onChange. UICamera also exposes
// the pointer's present state, with the touch handed out as a record of its own. RegisterEvents
// and RegisterControls run one after the other on the same Lua state, and within each a base class
// is registered ahead of the classes that name it. Script numbers for enumerated members pass
// through EnumValue before they are stored.
void RegisterEvents(lua_State* L) {
  // The three members are bound as getter and setter pairs, so a script's assignment runs
  // setCenter, setSize or setIsTrigger. Bound as plain fields they would bypass whatever those
  // setters do.
  Class<kelvo::BoxCollider>(L, "BoxCollider")
      .Base<Behaviour>()
      .Property("center", &kelvo::BoxCollider::center, &kelvo::BoxCollider::setCenter)
      .Property("size", &kelvo::BoxCollider::size, &kelvo::BoxCollider::setSize)
      .Property("isTrigger", &kelvo::BoxCollider::isTrigger, &kelvo::BoxCollider::setIsTrigger);
  // Adds no members of its own: center, size and isTrigger come from the BoxCollider base, which
  // is why that class is registered first.
  Class<kelvo::BoxCollider2D>(L, "BoxCollider2D").Base<kelvo::BoxCollider>();

  // Every member is read-only, so a script can look at a touch but not steer it. The objects under
  // current, pressed and dragged are kept in handles, and get() unwraps them at the moment of the
  // read, so a script receives the object and not the handle.
  Class<UICamera::MouseOrTouch>(L, "UICamera.MouseOrTouch")
      .ReadOnly("id", [](const UICamera::MouseOrTouch& t) { return t.id; })
      .ReadOnly("pos", [](const UICamera::MouseOrTouch& t) { return t.pos; })
      .ReadOnly("lastPos", [](const UICamera::MouseOrTouch& t) { return t.lastPos; })
      .ReadOnly("delta", [](const UICamera::MouseOrTouch& t) { return t.delta; })
      .ReadOnly("totalDelta", [](const UICamera::MouseOrTouch& t) { return t.totalDelta; })
      .ReadOnly("current", [](const UICamera::MouseOrTouch& t) { return t.current.get(); })
      .ReadOnly("pressed", [](const UICamera::MouseOrTouch& t) { return t.pressed.get(); })
      .ReadOnly("dragged", [](const UICamera::MouseOrTouch& t) { return t.dragged.get(); })
      .ReadOnly("dragStarted", [](const UICamera::MouseOrTouch& t) { return t.dragStarted; });

  // Members without Static belong to one camera component, while ignoreAllEvents, the current
  // state and the notification lists are shared by the whole class. For the lists, the address of
  // what onHover() and its siblings return is taken once, here at registration. Each of those
  // functions must therefore keep returning a reference to the same long-lived list, or scripts
  // would subscribe to one that is no longer raised.
  Class<UICamera>(L, "UICamera")
      .Base<Behaviour>()
      .Field("eventReceiverMask", &UICamera::eventReceiverMask)
      .Field("useMouse", &UICamera::useMouse)
      .Field("useTouch", &UICamera::useTouch)
      .Field("useKeyboard", &UICamera::useKeyboard)
      .Field("mouseDragThreshold", &UICamera::mouseDragThreshold)
      .Field("mouseClickThreshold", &UICamera::mouseClickThreshold)
      .Field("touchDragThreshold", &UICamera::touchDragThreshold)
      .Field("touchClickThreshold", &UICamera::touchClickThreshold)
      .ReadOnly("cachedCamera", &UICamera::cachedCamera)
      .StaticField("ignoreAllEvents", &UICamera::ignoreAllEvents)
      .StaticReadOnly("currentCamera", [] { return UICamera::currentCamera(); })
      // A copy: the record changes (or goes) as the pointer moves on.
      .StaticReadOnly("currentTouch",
                      [] {
                        // The pointer is null when there is no current touch, so it is tested
                        // before it is dereferenced. It is fetched anew on each read and never
                        // stored.
                        const UICamera::MouseOrTouch* touch = UICamera::currentTouch();
                        // Both arms must agree on one type: make_optional gives an optional
                        // holding the copied record, and nullopt converts to that same type as the
                        // empty case.
                        return touch != nullptr ? std::make_optional(*touch) : std::nullopt;
                      })
      .StaticReadOnly("hoveredObject", [] { return UICamera::hoveredObject(); })
      .StaticProperty(
          "selectedObject", [] { return UICamera::selectedObject(); },
          [](GameObject* object) { UICamera::setSelectedObject(object); })
      .StaticReadOnly("isDragging", [] { return UICamera::isDragging(); })
      .Static("Raycast", [](const Vector2& screen) { return UICamera::Raycast(screen); }, {"screen"})
      .StaticReadOnly("list", [] { return UICamera::list(); })
      .StaticListener("onHover", &UICamera::onHover(), {"go", "isOver"})
      .StaticListener("onPress", &UICamera::onPress(), {"go", "isPressed"})
      .StaticListener("onClick", &UICamera::onClick(), {"go"})
      .StaticListener("onDoubleClick", &UICamera::onDoubleClick(), {"go"})
      .StaticListener("onSelect", &UICamera::onSelect(), {"go", "selected"})
      .StaticListener("onScroll", &UICamera::onScroll(), {"go", "delta"})
      .StaticListener("onDragStart", &UICamera::onDragStart(), {"go"})
      .StaticListener("onDrag", &UICamera::onDrag(), {"go", "delta"})
      .StaticListener("onDragOver", &UICamera::onDragOver(), {"go", "dragged"})
      .StaticListener("onDragOut", &UICamera::onDragOut(), {"go", "dragged"})
      .StaticListener("onDragEnd", &UICamera::onDragEnd(), {"go"})
      .StaticListener("onDrop", &UICamera::onDrop(), {"go", "dropped"})
      .StaticListener("onKey", &UICamera::onKey(), {"go", "key"});

  // Here the lists are bound as member pointers, so each listener component has its own set and a
  // handler hears only that component. Get takes the GameObject, which lets a script start from
  // the object without holding the component. Arguments follow the UICamera lists of the same
  // name: the object first, then the detail, such as isPressed or delta.
  Class<UIEventListener>(L, "UIEventListener")
      .Base<Behaviour>()
      .Static("Get", [](GameObject* object) { return UIEventListener::Get(object); }, {"object"})
      .Listener("onSubmit", &UIEventListener::onSubmit, {"go"})
      .Listener("onClick", &UIEventListener::onClick, {"go"})
      .Listener("onDoubleClick", &UIEventListener::onDoubleClick, {"go"})
      .Listener("onHover", &UIEventListener::onHover, {"go", "isOver"})
      .Listener("onPress", &UIEventListener::onPress, {"go", "isPressed"})
      .Listener("onSelect", &UIEventListener::onSelect, {"go", "selected"})
      .Listener("onScroll", &UIEventListener::onScroll, {"go", "delta"})
      .Listener("onDragStart", &UIEventListener::onDragStart, {"go"})
      .Listener("onDrag", &UIEventListener::onDrag, {"go", "delta"})
      .Listener("onDragOver", &UIEventListener::onDragOver, {"go", "dragged"})
      .Listener("onDragOut", &UIEventListener::onDragOut, {"go", "dragged"})
      .Listener("onDragEnd", &UIEventListener::onDragEnd, {"go"})
      .Listener("onDrop", &UIEventListener::onDrop, {"go", "dropped"})
      .Listener("onKey", &UIEventListener::onKey, {"go", "key"});
}

// Bases precede what derives from them: UIButtonTint before UIButton, UIProgressBar before
// UISlider. Members that need a conversion or a check are written as lambda pairs, the rest as
// fields or direct getter and setter pairs.
void RegisterControls(lua_State* L) {
  // The tint alone serves widgets that are not buttons; a button is a tint
  // and inherits these members.
  Class<UIButtonTint>(L, "UIButtonTint")
      .Base<Behaviour>()
      .Field("hover", &UIButtonTint::hover)
      .Field("pressed", &UIButtonTint::pressed)
      .Field("disabledColor", &UIButtonTint::disabledColor)
      .Property("isEnabled", &UIButtonTint::isEnabled, &UIButtonTint::setIsEnabled)
      .Property(
          "state", [](UIButtonTint& t) { return t.state(); },
          [](UIButtonTint& t, int state) { t.setState(EnumValue(UIButtonTint::kStateNames, state)); })
      .Property(
          "tweenTarget", [](UIButtonTint& t) { return t.tweenTarget(); },
          [](UIButtonTint& t, GameObject* target) { t.setTweenTarget(target); })
      .Property("defaultColor", &UIButtonTint::defaultColor, &UIButtonTint::setDefaultColor);

  // hover, pressed, disabledColor, isEnabled and state are reached through the UIButtonTint base;
  // only the sprites and the click list are added. This onClick names its argument button, where
  // the one on UIEventListener names it go, so handlers for the two should not be swapped blindly.
  Class<UIButton>(L, "UIButton")
      .Base<UIButtonTint>()
      .Field("normalSprite", &UIButton::normalSprite)
      .Field("hoverSprite", &UIButton::hoverSprite)
      .Field("pressedSprite", &UIButton::pressedSprite)
      .Field("disabledSprite", &UIButton::disabledSprite)
      .Listener("onClick", &UIButton::onClick, {"button"})
      .StaticReadOnly("current", [] { return UIButton::current(); });

  // activeSprite takes a UIWidget pointer, so it is not limited to sprites despite the name.
  // GetActiveToggle needs no instance: a script passes the number that the toggles carry in their
  // group field.
  Class<UIToggle>(L, "UIToggle")
      .Base<Behaviour>()
      .Field("group", &UIToggle::group)
      .Field("startsActive", &UIToggle::startsActive)
      .Field("optionCanBeNone", &UIToggle::optionCanBeNone)
      .Property("value", &UIToggle::value, &UIToggle::setValue)
      .Property(
          "activeSprite", [](UIToggle& t) { return t.activeSprite(); },
          [](UIToggle& t, UIWidget* w) { t.setActiveSprite(w); })
      .Listener("onChange", &UIToggle::onChange, {"toggle"})
      .StaticReadOnly("current", [] { return UIToggle::current(); })
      .Static("GetActiveToggle", [](int group) { return UIToggle::GetActiveToggle(group); }, {"group"});

  // fillDirection and numberOfSteps are ordinary members, yet they are not bound as fields because
  // the incoming number must be converted or checked first. The foreground and background are
  // widgets, while the thumb is a GameObject.
  Class<UIProgressBar>(L, "UIProgressBar")
      .Base<Behaviour>()
      .Property(
          "fillDirection", [](UIProgressBar& p) { return p.fillDirection; },
          [](UIProgressBar& p, int v) { p.fillDirection = EnumValue(UIProgressBar::kFillDirectionNames, v); })
      .Property(
          "numberOfSteps", [](UIProgressBar& p) { return p.numberOfSteps; },
          [](UIProgressBar& p, int steps) {
            // Thrown before the assignment, so a refused count leaves the old one in place: -1
            // throws, while 0 and 5 are stored.
            if (steps < 0) throw BindError("a step count is 0 or more");
            // A plain member write: nothing here recomputes value or redraws the bar. ForceUpdate
            // is bound separately for scripts that want to ask for that.
            p.numberOfSteps = steps;
          })
      .Property("value", &UIProgressBar::value, &UIProgressBar::setValue)
      .Property(
          "foregroundWidget", [](UIProgressBar& p) { return p.foregroundWidget(); },
          [](UIProgressBar& p, UIWidget* w) { p.setForegroundWidget(w); })
      .Property(
          "backgroundWidget", [](UIProgressBar& p) { return p.backgroundWidget(); },
          [](UIProgressBar& p, UIWidget* w) { p.setBackgroundWidget(w); })
      .Property(
          "thumb", [](UIProgressBar& p) { return p.thumb(); }, [](UIProgressBar& p, GameObject* t) { p.setThumb(t); })
      .ReadOnly("isHorizontal", &UIProgressBar::isHorizontal)
      .ReadOnly("isInverted", &UIProgressBar::isInverted)
      .Method("ForceUpdate", [](UIProgressBar& p) { p.ForceUpdate(); })
      .Listener("onChange", &UIProgressBar::onChange, {"bar"})
      .StaticReadOnly("current", [] { return UIProgressBar::current(); });

  // The strings are the keys scripts look up, so mDragVaild and DragVaild must keep exactly this
  // spelling or existing scripts stop finding them. DragVaild hands its result back to the caller,
  // and value, thumb and onChange come from UIProgressBar.
  Class<UISlider>(L, "UISlider")
      .Base<UIProgressBar>()
      .Field("mFirstDrag", &UISlider::mFirstDrag)
      .Field("mDragVaild", &UISlider::mDragVaild)
      .Field("isDragSV", &UISlider::isDragSV)
      .Method("DragVaild", [](UISlider& s, const Vector2& delta) { return s.DragVaild(delta); }, {"delta"})
      .Listener("onDragFinished", &UISlider::onDragFinished, {"slider"});

  // inputType and validation are each converted with their own name table, so the two tables must
  // not be exchanged. value goes through setValue, unlike defaultText and characterLimit, which
  // are written directly.
  Class<UIInput>(L, "UIInput")
      .Base<Behaviour>()
      .Field("defaultText", &UIInput::defaultText)
      .Field("characterLimit", &UIInput::characterLimit)
      .Property(
          "inputType", [](UIInput& i) { return i.inputType; },
          [](UIInput& i, int v) { i.inputType = EnumValue(UIInput::kInputTypeNames, v); })
      .Property(
          "validation", [](UIInput& i) { return i.validation; },
          [](UIInput& i, int v) { i.validation = EnumValue(UIInput::kValidationNames, v); })
      .Property("value", &UIInput::value, &UIInput::setValue)
      .ReadOnly("isSelected", &UIInput::isSelected)
      .Property(
          "label", [](UIInput& i) { return i.label(); }, [](UIInput& i, UILabel* label) { i.setLabel(label); })
      .Listener("onChange", &UIInput::onChange, {"input"})
      .Listener("onSubmit", &UIInput::onSubmit, {"input"})
      .StaticReadOnly("current", [] { return UIInput::current(); });
  // Enumerations nested in their classes: after the class tables exist.
  RegisterEnum(L, "UIButtonTint.State", UIButtonTint::kStateNames);
  // The table is the one the fillDirection setter converts with, so the names scripts see and the
  // numbers the setter is given stay in step. Change the table and both follow.
  RegisterEnum(L, "UIProgressBar.FillDirection", UIProgressBar::kFillDirectionNames);
  RegisterEnum(L, "UIInput.InputType", UIInput::kInputTypeNames);
  // Kept apart from InputType because the validation setter converts with this table; a number
  // read from one enumeration is not meant for the other member.
  RegisterEnum(L, "UIInput.Validation", UIInput::kValidationNames);
}

}  // namespace LuaFramework::bind::toolkit_wrap
