// Tweeners: UITweener and TweenPosition/Scale/Rotation/Alpha/Color/Fill/
// Width/Height with Begin.

#include "script/bind/ToolkitWrap.h"

namespace LuaFramework::bind::toolkit_wrap {

namespace {

// Registers the tweener classes: UITweener with the shared timing and playback members, then one
// class per animated property made by TweenClass. The template is given the tweener type T and its
// value type V, so from, to and the target of Begin take that one type. UITweener has to be
// registered first because every such class names it as base. Easing is held as a kelvo::Ease but
// shown to scripts as a method number, with conversions in both directions.
template <class T, class V>
Class<T> TweenClass(lua_State* L, const std::string& name) {
  Class<T> cls = Class<T>(L, name);
  cls.template Base<UITweener>()
      .Property(
          "from", [](T& t) { return t.from; }, [](T& t, const V& v) { t.from = v; })
      .Property(
          "to", [](T& t) { return t.to; }, [](T& t, const V& v) { t.to = v; })
      .ReadOnly("value", &T::value)
      .Static("Begin",
              [](GameObject* object, float duration, const V& target) { return T::Begin(object, duration, target); },
              {"object", "duration", "target"});
  return cls;
}

// -1 for an easing a template named that has no script number.
int MethodNumberOf(kelvo::Ease ease) {
  // The lookup may come back empty, so the result is dereferenced only after it has been tested.
  const std::optional<UITweener::Method> method = UITweener::MethodOf(ease);
  return method ? static_cast<int>(*method) : -1;
}

}  // namespace

void RegisterTweens(lua_State* L) {
  // style is stored as its own enumeration, whereas method is translated: writing runs EnumValue
  // and then EaseOf, and reading runs MethodNumberOf.
  Class<UITweener>(L, "UITweener")
      .Base<Behaviour>()
      .Property(
          "style", [](UITweener& t) { return t.style; },
          [](UITweener& t, int v) { t.style = EnumValue(UITweener::kStyleNames, v); })
      .Property(
          "method", [](UITweener& t) { return MethodNumberOf(t.method); },
          [](UITweener& t, int v) { t.method = UITweener::EaseOf(EnumValue(UITweener::kMethodNames, v)); })
      .Property(
          "duration", [](UITweener& t) { return t.duration; },
          [](UITweener& t, float d) {
            // Written as a negated comparison so that NaN is refused too: NaN >= 0 is false, hence
            // it throws, while d < 0 would let it through. 0 is accepted and -0.5 is not.
            if (!(d >= 0.0f)) throw BindError("a duration is 0 or more");
            t.duration = d;
          })
      .Property(
          "delay", [](UITweener& t) { return t.delay; },
          [](UITweener& t, float d) {
            // The same form as for duration, for the same reason: NaN and negatives throw before
            // delay is changed.
            if (!(d >= 0.0f)) throw BindError("a delay is 0 or more");
            t.delay = d;
          })
      .Field("ignoreTimeScale", &UITweener::ignoreTimeScale)
      .Field("tweenGroup", &UITweener::tweenGroup)
      .Property("tweenFactor", &UITweener::tweenFactor, &UITweener::setTweenFactor)
      .ReadOnly("direction", &UITweener::direction)
      .Method("PlayForward", [](UITweener& t) { t.PlayForward(); })
      .Method("PlayReverse", [](UITweener& t) { t.PlayReverse(); })
      .Method("Play", [](UITweener& t, bool forward) { t.Play(forward); }, {"forward"})
      .Method("Toggle", [](UITweener& t) { t.Toggle(); })
      .Method("ResetToBeginning", [](UITweener& t) { t.ResetToBeginning(); })
      .Method("Sample", [](UITweener& t, float factor, bool isFinished) { t.Sample(factor, isFinished); },
              {"factor", "isFinished"})
      .Listener("onFinished", &UITweener::onFinished, {"tween"})
      .StaticReadOnly("current", [] { return UITweener::current(); });

  // TweenClass returns the class object, which lets this one add worldSpace after the shared
  // members.
  TweenClass<TweenPosition, Vector3>(L, "TweenPosition").Field("worldSpace", &TweenPosition::worldSpace);
  TweenClass<TweenScale, Vector3>(L, "TweenScale");
  TweenClass<TweenRotation, Vector3>(L, "TweenRotation");
  TweenClass<TweenAlpha, float>(L, "TweenAlpha");
  TweenClass<TweenColor, Color>(L, "TweenColor");
  TweenClass<TweenFill, float>(L, "TweenFill");
  // The value type is int, so from, to and the target are whole numbers here, not floats as for
  // alpha and fill.
  TweenClass<TweenWidth, int>(L, "TweenWidth");
  TweenClass<TweenHeight, int>(L, "TweenHeight");
  // Enumerations nested in their classes: after the class tables exist.
  RegisterEnum(L, "UITweener.Style", UITweener::kStyleNames);
  RegisterEnum(L, "UITweener.Method", UITweener::kMethodNames);
}

}  // namespace LuaFramework::bind::toolkit_wrap
