// The widget toolkit as the scripts see it, under the names the scripts use
// (UIWidget, UILabel, UIEventListener, TweenPosition, ...), the render
// classes they need (Texture2D, Camera, Screen), the small value types those
// take (Vector2, Color, Rect, Vector4) and component look-up by type name
// (`go:GetComponent("UILabel")`, `go:AddComponent("UIButton")`).
//
// Widgets are scene components, so they travel as weak handles: a script
// holding a destroyed label gets an error naming the member. Enumerations
// are tables of numbers; a number outside an enumeration is refused.

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/component_registry.h"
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
#include "toolkit/UICamera.h"
#include "toolkit/UIEventListener.h"
#include "toolkit/UIGrid.h"
#include "toolkit/UIInput.h"
#include "toolkit/UILabel.h"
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

namespace LuaFramework::bind {

namespace {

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
using namespace kelvo::gui;  // NOLINT: the toolkit's class names are the point of this file

// A script number as an enumerator; numbers outside 0..count-1 are refused
// rather than handed to a switch that does not know them.
template <class E, int Count>
E EnumValue(int value) {
  if (value < 0 || value >= Count) throw BindError("no such value: " + std::to_string(value));
  return static_cast<E>(value);
}

// The root divides by its design sizes: zero or less is refused.
int Positive(int value) {
  if (value <= 0) throw BindError("a size is 1 or more, got " + std::to_string(value));
  return value;
}

// --- component look-up by the scripts' type names --------------------------

using ComponentTest = bool (*)(const Component*);

std::vector<std::pair<std::string, ComponentTest>>& ComponentTypes() {
  static std::vector<std::pair<std::string, ComponentTest>> types;
  return types;
}

template <class T>
void AddComponentType(const std::string& name) {
  for (const auto& known : ComponentTypes()) {
    if (known.first == name) return;
  }
  ComponentTypes().emplace_back(name, [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; });
}

ComponentTest RequireComponentType(const std::string& name) {
  for (const auto& known : ComponentTypes()) {
    if (known.first == name) return known.second;
  }
  throw BindError("no component type named '" + name + "'");
}

Component* FindComponent(const GameObject& object, const std::string& typeName) {
  const ComponentTest test = RequireComponentType(typeName);
  for (const auto& component : object.components()) {
    if (!component->isDestroying() && test(component.get())) return component.get();
  }
  return nullptr;
}

std::vector<Component*> FindComponentsInChildren(const GameObject& object, const std::string& typeName,
                                                 bool includeInactive) {
  const ComponentTest test = RequireComponentType(typeName);
  std::vector<Component*> found;
  for (Component* component : object.GetComponentsInChildren<Component>(includeInactive)) {
    if (!component->isDestroying() && test(component)) found.push_back(component);
  }
  return found;
}

Component* AddComponentByName(GameObject& object, const std::string& typeName) {
  std::unique_ptr<Component> component = kelvo::ComponentRegistry::Create(typeName);
  if (!component) throw BindError("no component type named '" + typeName + "' can be added");
  return object.AttachComponent(std::move(component));
}

// Adds a member to a class another registration step made (the engine's
// GameObject and components), before the toolkit's classes copy it.
template <class T, class F>
void AddMember(lua_State* L, const std::string& name, F fn) {
  auto& cls = const_cast<ClassInfo&>(RequireClassOf<T>(L));  // the VM's own class record
  AddMethod(L, cls, name, false, false).overloads.push_back(MakeFreeOverload(std::move(fn)));
}

template <class T>
void AddLookUps(lua_State* L) {
  AddMember<T>(L, "GetComponent",
               [](T& self, const std::string& type) { return FindComponent(*self.gameObject(), type); });
  AddMember<T>(L, "GetComponentInChildren", [](T& self, const std::string& type) {
    std::vector<Component*> found = FindComponentsInChildren(*self.gameObject(), type, false);
    return found.empty() ? nullptr : found.front();
  });
  AddMember<T>(L, "GetComponentsInChildren", [](T& self, const std::string& type, bool includeInactive) {
    return FindComponentsInChildren(*self.gameObject(), type, includeInactive);
  });
}

void RegisterComponentLookUps(lua_State* L) {
  kelvo::gui::RegisterToolkitComponents();  // AddComponent by name; a second call does nothing
  AddComponentType<Component>("Component");
  AddComponentType<Behaviour>("Behaviour");
  AddComponentType<Transform>("Transform");
  AddMember<GameObject>(L, "GetComponent",
                        [](GameObject& self, const std::string& type) { return FindComponent(self, type); });
  AddMember<GameObject>(L, "GetComponentInChildren", [](GameObject& self, const std::string& type) {
    std::vector<Component*> found = FindComponentsInChildren(self, type, false);
    return found.empty() ? nullptr : found.front();
  });
  AddMember<GameObject>(L, "GetComponentsInChildren", [](GameObject& self, const std::string& type, bool inactive) {
    return FindComponentsInChildren(self, type, inactive);
  });
  AddMember<GameObject>(L, "AddComponent", &AddComponentByName);
  AddLookUps<Component>(L);
  AddLookUps<Behaviour>(L);
  AddLookUps<Transform>(L);
}

// A scene component class that GetComponent can name.
template <class T>
Class<T> ComponentClass(lua_State* L, const std::string& name) {
  AddComponentType<T>(name);
  return Class<T>(L, name);
}

// --- value types ----------------------------------------------------------

void RegisterValueTypes(lua_State* L) {
  Class<Vector2>(L, "Vector2")
      .Factory([](float x, float y) { return Vector2(x, y); })
      .Factory([] { return Vector2(); })
      .Field("x", &Vector2::x)
      .Field("y", &Vector2::y)
      .ReadOnly("magnitude", [](const Vector2& v) { return v.magnitude(); });
  Class<Color>(L, "Color")
      .Factory([](float r, float g, float b, float a) { return Color(r, g, b, a); })
      .Factory([](float r, float g, float b) { return Color(r, g, b); })
      .Factory([] { return Color(); })
      .Field("r", &Color::r)
      .Field("g", &Color::g)
      .Field("b", &Color::b)
      .Field("a", &Color::a)
      .StaticReadOnly("white", [] { return Color::white(); })
      .StaticReadOnly("black", [] { return Color::black(); })
      .StaticReadOnly("clear", [] { return Color::clear(); })
      .StaticReadOnly("red", [] { return Color::red(); })
      .StaticReadOnly("green", [] { return Color::green(); })
      .StaticReadOnly("blue", [] { return Color::blue(); })
      .StaticReadOnly("gray", [] { return Color::gray(); });
  Class<Rect>(L, "Rect")
      .Factory([](float x, float y, float w, float h) { return Rect(x, y, w, h); })
      .Factory([] { return Rect(); })
      .Field("x", &Rect::x)
      .Field("y", &Rect::y)
      .Field("width", &Rect::width)
      .Field("height", &Rect::height);
  Class<Vector4>(L, "Vector4")
      .Factory([](float x, float y, float z, float w) {
        return Vector4{x, y, z, w};
      })
      .Factory([] { return Vector4{}; })
      .Field("x", &Vector4::x)
      .Field("y", &Vector4::y)
      .Field("z", &Vector4::z)
      .Field("w", &Vector4::w);
}

// --- render ---------------------------------------------------------------

void RegisterRender(lua_State* L) {
  kelvo::RegisterTextureLoader();  // the scripts' loads of pictures need it, whatever else is linked
  Class<Texture2D>(L, "Texture2D")
      .Base<kelvo::Asset>()
      .Factory([](int width, int height) {
        if (width < 0 || height < 0 || static_cast<long long>(width) * height > (1LL << 26))
          throw BindError("no texture of " + std::to_string(width) + "x" + std::to_string(height));
        return std::make_shared<Texture2D>(width, height);
      })
      .ReadOnly("width", [](const Texture2D& t) { return t.width(); })
      .ReadOnly("height", [](const Texture2D& t) { return t.height(); })
      .Method("LoadImage",
              [](Texture2D& t, const Bytes& bytes) {
                return t.LoadImage(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
              })
      .Method("EncodeToPNG", [](const Texture2D& t) { return t.EncodeToPNG(); })
      .Method("EncodeToJPG", [](const Texture2D& t) { return t.EncodeToJPG(100); })
      .Method("EncodeToJPG", [](const Texture2D& t, int quality) { return t.EncodeToJPG(quality); })
      .Method("GetPixel", [](const Texture2D& t, int x, int y) { return t.GetPixel(x, y); })
      .Method("SetPixel",
              [](Texture2D& t, int x, int y, const Color& c) {
                // NaN reads as 0 (a clamp would pass it through to the cast).
                auto byte = [](float v) {
                  return static_cast<std::uint8_t>((v > 0.0f ? std::min(v, 1.0f) : 0.0f) * 255.0f + 0.5f);
                };
                t.SetPixel32(x, y, {byte(c.r), byte(c.g), byte(c.b), byte(c.a)});
              })
      .Method("Apply", [](Texture2D& t) { t.MarkChanged(); });

  RegisterEnum(L, "CameraClearFlags", {{"Skybox", 1}, {"SolidColor", 2}, {"Depth", 3}, {"Nothing", 4}});
  AddComponentType<Camera>("Camera");
  Class<Camera>(L, "Camera")
      .Base<Behaviour>()
      .Property(
          "orthographic", [](Camera& c) { return c.orthographic(); }, [](Camera& c, bool v) { c.setOrthographic(v); })
      .Property(
          "orthographicSize", [](Camera& c) { return c.orthographicSize(); },
          [](Camera& c, float v) { c.setOrthographicSize(v); })
      .Property(
          "depth", [](Camera& c) { return c.depth(); }, [](Camera& c, float v) { c.setDepth(v); })
      .Property(
          "cullingMask", [](Camera& c) { return c.cullingMask(); },
          [](Camera& c, std::uint32_t mask) { c.setCullingMask(mask); })
      .Property(
          "clearFlags", [](Camera& c) { return static_cast<int>(c.clearFlags()); },
          [](Camera& c, int flags) {
            if (flags < 1 || flags > 4) throw BindError("no such value: " + std::to_string(flags));
            c.setClearFlags(static_cast<kelvo::CameraClearFlags>(flags));
          })
      .Property(
          "backgroundColor", [](Camera& c) { return c.backgroundColor(); },
          [](Camera& c, const Color& v) { c.setBackgroundColor(v); })
      .Property(
          "rect", [](Camera& c) { return c.rect(); }, [](Camera& c, const Rect& v) { c.setRect(v); })
      .ReadOnly("pixelWidth", [](Camera& c) { return c.pixelWidth(); })
      .ReadOnly("pixelHeight", [](Camera& c) { return c.pixelHeight(); })
      .ReadOnly("aspect", [](Camera& c) { return c.aspect(); })
      .Method("WorldToScreenPoint", [](Camera& c, const Vector3& v) { return c.WorldToScreenPoint(v); })
      .Method("ScreenToWorldPoint", [](Camera& c, const Vector3& v) { return c.ScreenToWorldPoint(v); })
      .Method("WorldToViewportPoint", [](Camera& c, const Vector3& v) { return c.WorldToViewportPoint(v); })
      .Method("ViewportToWorldPoint", [](Camera& c, const Vector3& v) { return c.ViewportToWorldPoint(v); })
      .StaticReadOnly("main", [] { return Camera::main(); })
      .StaticReadOnly("allCameras", [] { return Camera::allCameras(); });

  struct ScreenClass {};
  Class<ScreenClass>(L, "Screen")
      .StaticReadOnly("width", [] { return kelvo::Screen::width(); })
      .StaticReadOnly("height", [] { return kelvo::Screen::height(); })
      .StaticReadOnly("dpi", [] { return kelvo::Screen::dpi(); });
}

// --- widgets --------------------------------------------------------------

void RegisterWidgets(lua_State* L) {
  ComponentClass<UIRect>(L, "UIRect")
      .Base<Behaviour>()
      .Property(
          "alpha", [](UIRect& r) { return r.alpha(); }, [](UIRect& r, float a) { r.setAlpha(a); })
      .ReadOnly("finalAlpha", [](UIRect& r) { return r.finalAlpha(); })
      .ReadOnly("parent", [](UIRect& r) { return r.parentRect(); });

  ComponentClass<UIWidget>(L, "UIWidget")
      .Base<UIRect>()
      .Property(
          "color", [](UIWidget& w) { return w.color(); }, [](UIWidget& w, const Color& c) { w.setColor(c); })
      .Property(
          "depth", [](UIWidget& w) { return w.depth(); }, [](UIWidget& w, int d) { w.setDepth(d); })
      .Property(
          "width", [](UIWidget& w) { return w.width(); }, [](UIWidget& w, int v) { w.setWidth(v); })
      .Property(
          "height", [](UIWidget& w) { return w.height(); }, [](UIWidget& w, int v) { w.setHeight(v); })
      .Property(
          "pivot", [](UIWidget& w) { return w.pivot(); },
          [](UIWidget& w, int v) { w.setPivot(EnumValue<UIWidget::Pivot, 9>(v)); })
      .Property(
          "keepAspectRatio", [](UIWidget& w) { return w.keepAspectRatio(); },
          [](UIWidget& w, int v) { w.setKeepAspectRatio(EnumValue<UIWidget::AspectRatioSource, 3>(v)); })
      .ReadOnly("aspectRatio", [](UIWidget& w) { return w.aspectRatio(); })
      .ReadOnly("localSize", [](UIWidget& w) { return w.localSize(); })
      .ReadOnly("isVisible", [](UIWidget& w) { return w.isVisible(); })
      .ReadOnly("panel", [](UIWidget& w) { return w.panel(); })
      .ReadOnly("mainTexture", [](UIWidget& w) { return w.mainTexture(); })
      .Property(
          "shader", [](UIWidget& w) { return w.shader(); }, [](UIWidget& w, const std::string& s) { w.setShader(s); })
      .Property(
          "isGray", [](UIWidget& w) { return w.isGray(); }, [](UIWidget& w, bool g) { w.setIsGray(g); })
      .Method("SetDimensions", [](UIWidget& w, int width, int height) { w.SetDimensions(width, height); })
      .Method("MakePixelPerfect", [](UIWidget& w) { w.MakePixelPerfect(); })
      .Method("MarkAsChanged", [](UIWidget& w) { w.MarkAsChanged(); })
      .Method("ResizeCollider", [](UIWidget& w) { w.ResizeCollider(); });

  ComponentClass<UILabel>(L, "UILabel")
      .Base<UIWidget>()
      .Property(
          "text", [](UILabel& l) { return l.text(); }, [](UILabel& l, const std::string& t) { l.setText(t); })
      .Property(
          "fontSize", [](UILabel& l) { return l.fontSize(); }, [](UILabel& l, int s) { l.setFontSize(s); })
      .Property(
          "fontName", [](UILabel& l) { return l.fontName(); },
          [](UILabel& l, const std::string& name) { l.setFontName(name); })
      .Field("supportEncoding", &UILabel::supportEncoding)
      .Property(
          "effectStyle", [](UILabel& l) { return l.effectStyle(); },
          [](UILabel& l, int v) { l.setEffectStyle(EnumValue<UILabel::Effect, 4>(v)); })
      .Property(
          "effectColor", [](UILabel& l) { return l.effectColor(); },
          [](UILabel& l, const Color& c) { l.setEffectColor(c); })
      .Property(
          "effectDistance", [](UILabel& l) { return l.effectDistance(); },
          [](UILabel& l, const Vector2& d) { l.setEffectDistance(d); })
      .Property(
          "applyGradient", [](UILabel& l) { return l.applyGradient(); },
          [](UILabel& l, bool v) { l.setApplyGradient(v); })
      .Method("SetGradient", [](UILabel& l, const Color& top, const Color& bottom) { l.setGradient(top, bottom); })
      .Property(
          "overflowMethod", [](UILabel& l) { return l.overflowMethod(); },
          [](UILabel& l, int v) { l.setOverflowMethod(EnumValue<UILabel::Overflow, 4>(v)); })
      .Property(
          "alignment", [](UILabel& l) { return l.alignment(); },
          [](UILabel& l, int v) { l.setAlignment(EnumValue<UILabel::Alignment, 4>(v)); })
      .Property(
          "spacingX", [](UILabel& l) { return l.spacingX(); }, [](UILabel& l, int x) { l.setSpacing(x, l.spacingY()); })
      .Property(
          "spacingY", [](UILabel& l) { return l.spacingY(); }, [](UILabel& l, int y) { l.setSpacing(l.spacingX(), y); })
      .Property(
          "maxLineCount", [](UILabel& l) { return l.maxLineCount(); },
          [](UILabel& l, int lines) { l.setMaxLineCount(lines); })
      .ReadOnly("multiLine", [](UILabel& l) { return l.multiLine(); })
      .ReadOnly("processedText",
                [](UILabel& l) {
                  l.ProcessText();
                  return l.processedText();
                })
      .ReadOnly("printedSize",
                [](UILabel& l) {
                  l.ProcessText();
                  return l.printedSize();
                })
      .Method("ProcessText", [](UILabel& l) { l.ProcessText(); })
      .Static("StripSymbols", [](const std::string& text) { return UILabel::StripSymbols(text); });

  ComponentClass<UIAtlas>(L, "UIAtlas").Base<Behaviour>().Static("Load", [](const std::string& path) {
    return UIAtlas::Load(path);
  });

  ComponentClass<UISprite>(L, "UISprite")
      .Base<UIWidget>()
      .Property(
          "atlas", [](UISprite& s) { return s.atlas(); }, [](UISprite& s, UIAtlas* atlas) { s.setAtlas(atlas); })
      .Property(
          "spriteName", [](UISprite& s) { return s.spriteName(); },
          [](UISprite& s, const std::string& name) { s.setSpriteName(name); })
      .Property(
          "type", [](UISprite& s) { return s.type(); },
          [](UISprite& s, int v) { s.setType(EnumValue<UISprite::Type, 4>(v)); })
      .Property(
          "flip", [](UISprite& s) { return s.flip(); },
          [](UISprite& s, int v) { s.setFlip(EnumValue<UISprite::Flip, 4>(v)); })
      .Property(
          "fillDirection", [](UISprite& s) { return s.fillDirection(); },
          [](UISprite& s, int v) { s.setFillDirection(EnumValue<UISprite::FillDirection, 5>(v)); })
      .Property(
          "fillAmount", [](UISprite& s) { return s.fillAmount(); }, [](UISprite& s, float v) { s.setFillAmount(v); })
      .Property(
          "invert", [](UISprite& s) { return s.invert(); }, [](UISprite& s, bool v) { s.setInvert(v); })
      .Property(
          "fillCenter", [](UISprite& s) { return s.fillCenter(); }, [](UISprite& s, bool v) { s.setFillCenter(v); })
      .Property(
          "mIsMulitLanguage", [](UISprite& s) { return s.isMulitLanguage(); },
          [](UISprite& s, bool v) { s.setIsMulitLanguage(v); })
      .Method("ResetMuliteLanguage", [](UISprite& s) { s.ResetMuliteLanguage(); });

  ComponentClass<UITexture>(L, "UITexture")
      .Base<UIWidget>()
      .Property(
          "mainTexture", [](UITexture& t) { return t.mainTexture(); },
          [](UITexture& t, const std::shared_ptr<Texture2D>& texture) { t.setMainTexture(texture); })
      .Property(
          "uvRect", [](UITexture& t) { return t.uvRect(); }, [](UITexture& t, const Rect& r) { t.setUvRect(r); });
  // Enumerations nested in their classes: after the class tables exist.
  RegisterEnum(L, "UIWidget.Pivot",
               {{"TopLeft", 0},
                {"Top", 1},
                {"TopRight", 2},
                {"Left", 3},
                {"Center", 4},
                {"Right", 5},
                {"BottomLeft", 6},
                {"Bottom", 7},
                {"BottomRight", 8}});
  RegisterEnum(L, "UIWidget.AspectRatioSource", {{"Free", 0}, {"BasedOnWidth", 1}, {"BasedOnHeight", 2}});
  RegisterEnum(L, "UILabel.Effect", {{"None", 0}, {"Shadow", 1}, {"Outline", 2}, {"Outline8", 3}});
  RegisterEnum(L, "UILabel.Overflow",
               {{"ShrinkContent", 0}, {"ClampContent", 1}, {"ResizeFreely", 2}, {"ResizeHeight", 3}});
  RegisterEnum(L, "UILabel.Alignment", {{"Automatic", 0}, {"Left", 1}, {"Center", 2}, {"Right", 3}});
  RegisterEnum(L, "UISprite.Type", {{"Simple", 0}, {"Sliced", 1}, {"Tiled", 2}, {"Filled", 3}});
  RegisterEnum(L, "UISprite.Flip", {{"Nothing", 0}, {"Horizontally", 1}, {"Vertically", 2}, {"Both", 3}});
  RegisterEnum(L, "UISprite.FillDirection",
               {{"Horizontal", 0}, {"Vertical", 1}, {"Radial90", 2}, {"Radial180", 3}, {"Radial360", 4}});
}

void RegisterPanels(lua_State* L) {
  ComponentClass<UIPanel>(L, "UIPanel")
      .Base<UIRect>()
      .Property(
          "depth", [](UIPanel& p) { return p.depth(); }, [](UIPanel& p, int d) { p.setDepth(d); })
      .Property(
          "renderQueue", [](UIPanel& p) { return p.renderQueue(); },
          [](UIPanel& p, int v) { p.setRenderQueue(EnumValue<UIPanel::RenderQueue, 3>(v)); })
      .Property(
          "startingRenderQueue", [](UIPanel& p) { return p.startingRenderQueue(); },
          [](UIPanel& p, int q) { p.setStartingRenderQueue(q); })
      .Property(
          "clipping", [](UIPanel& p) { return p.clipping(); },
          [](UIPanel& p, int v) { p.setClipping(EnumValue<UIPanel::Clipping, 3>(v)); })
      .ReadOnly("hasClipping", [](UIPanel& p) { return p.hasClipping(); })
      .Property(
          "baseClipRegion", [](UIPanel& p) { return p.baseClipRegion(); },
          [](UIPanel& p, const Vector4& r) { p.setBaseClipRegion(r); })
      .Property(
          "clipOffset", [](UIPanel& p) { return p.clipOffset(); },
          [](UIPanel& p, const Vector2& o) { p.setClipOffset(o); })
      .Property(
          "clipSoftness", [](UIPanel& p) { return p.clipSoftness(); },
          [](UIPanel& p, const Vector2& s) { p.setClipSoftness(s); })
      .ReadOnly("finalClipRegion", [](UIPanel& p) { return p.finalClipRegion(); })
      .Listener("onClipMove", &UIPanel::onClipMove)
      .Static("Find", [](Transform* t) { return UIPanel::Find(t); })
      .StaticReadOnly("list", [] { return UIPanel::list(); });

  ComponentClass<UIRoot>(L, "UIRoot")
      .Base<Behaviour>()
      .Property(
          "scalingStyle", [](UIRoot& r) { return r.scalingStyle; },
          [](UIRoot& r, int v) { r.scalingStyle = EnumValue<UIRoot::Scaling, 3>(v); })
      .Property(
          "manualWidth", [](UIRoot& r) { return r.manualWidth; }, [](UIRoot& r, int v) { r.manualWidth = Positive(v); })
      .Property(
          "manualHeight", [](UIRoot& r) { return r.manualHeight; },
          [](UIRoot& r, int v) { r.manualHeight = Positive(v); })
      .Property(
          "minimumHeight", [](UIRoot& r) { return r.minimumHeight; },
          [](UIRoot& r, int v) { r.minimumHeight = Positive(v); })
      .Property(
          "maximumHeight", [](UIRoot& r) { return r.maximumHeight; },
          [](UIRoot& r, int v) { r.maximumHeight = Positive(v); })
      .Field("fitWidth", &UIRoot::fitWidth)
      .Field("fitHeight", &UIRoot::fitHeight)
      .ReadOnly("activeHeight", [](UIRoot& r) { return r.activeHeight(); })
      .ReadOnly("pixelSizeAdjustment", [](UIRoot& r) { return r.pixelSizeAdjustment(); })
      .Method("GetPixelSizeAdjustment",
              [](UIRoot& r, int screenHeight) { return r.GetPixelSizeAdjustment(screenHeight); })
      .Method("UpdateScale", [](UIRoot& r) { r.UpdateScale(); })
      .StaticReadOnly("list", [] { return UIRoot::list(); });
  // Enumerations nested in their classes: after the class tables exist.
  RegisterEnum(L, "UIPanel.RenderQueue", {{"Automatic", 0}, {"StartAt", 1}, {"Explicit", 2}});
  RegisterEnum(L, "UIDrawCall.Clipping", {{"None", 0}, {"SoftClip", 1}, {"ConstrainButDontClip", 2}});
  RegisterEnum(L, "UIRoot.Scaling", {{"Flexible", 0}, {"Constrained", 1}, {"ConstrainedOnMobiles", 2}});
}

void RegisterEvents(lua_State* L) {
  AddComponentType<kelvo::BoxCollider>("BoxCollider");
  Class<kelvo::BoxCollider>(L, "BoxCollider")
      .Base<Behaviour>()
      .Property(
          "center", [](kelvo::BoxCollider& b) { return b.center(); },
          [](kelvo::BoxCollider& b, const Vector3& v) { b.setCenter(v); })
      .Property(
          "size", [](kelvo::BoxCollider& b) { return b.size(); },
          [](kelvo::BoxCollider& b, const Vector3& v) { b.setSize(v); });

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

  ComponentClass<UICamera>(L, "UICamera")
      .Base<Behaviour>()
      .Field("eventReceiverMask", &UICamera::eventReceiverMask)
      .Field("useMouse", &UICamera::useMouse)
      .Field("useTouch", &UICamera::useTouch)
      .Field("useKeyboard", &UICamera::useKeyboard)
      .Field("mouseDragThreshold", &UICamera::mouseDragThreshold)
      .Field("mouseClickThreshold", &UICamera::mouseClickThreshold)
      .Field("touchDragThreshold", &UICamera::touchDragThreshold)
      .Field("touchClickThreshold", &UICamera::touchClickThreshold)
      .ReadOnly("cachedCamera", [](UICamera& c) { return c.cachedCamera(); })
      .StaticField("ignoreAllEvents", &UICamera::ignoreAllEvents)
      .StaticReadOnly("currentCamera", [] { return UICamera::currentCamera(); })
      // A copy: the record changes (or goes) as the pointer moves on.
      .StaticReadOnly("currentTouch",
                      [] {
                        const UICamera::MouseOrTouch* touch = UICamera::currentTouch();
                        return touch != nullptr ? std::make_optional(*touch) : std::nullopt;
                      })
      .StaticReadOnly("hoveredObject", [] { return UICamera::hoveredObject(); })
      .StaticProperty(
          "selectedObject", [] { return UICamera::selectedObject(); },
          [](GameObject* object) { UICamera::setSelectedObject(object); })
      .StaticReadOnly("isDragging", [] { return UICamera::isDragging(); })
      .Static("Raycast", [](const Vector2& screen) { return UICamera::Raycast(screen); })
      .StaticReadOnly("list", [] { return UICamera::list(); })
      .StaticListener("onHover", &UICamera::onHover())
      .StaticListener("onPress", &UICamera::onPress())
      .StaticListener("onClick", &UICamera::onClick())
      .StaticListener("onDoubleClick", &UICamera::onDoubleClick())
      .StaticListener("onSelect", &UICamera::onSelect())
      .StaticListener("onScroll", &UICamera::onScroll())
      .StaticListener("onDragStart", &UICamera::onDragStart())
      .StaticListener("onDrag", &UICamera::onDrag())
      .StaticListener("onDragOver", &UICamera::onDragOver())
      .StaticListener("onDragOut", &UICamera::onDragOut())
      .StaticListener("onDragEnd", &UICamera::onDragEnd())
      .StaticListener("onDrop", &UICamera::onDrop())
      .StaticListener("onKey", &UICamera::onKey());

  ComponentClass<UIEventListener>(L, "UIEventListener")
      .Base<Behaviour>()
      .Static("Get", [](GameObject* object) { return UIEventListener::Get(object); })
      .Listener("onSubmit", &UIEventListener::onSubmit)
      .Listener("onClick", &UIEventListener::onClick)
      .Listener("onDoubleClick", &UIEventListener::onDoubleClick)
      .Listener("onHover", &UIEventListener::onHover)
      .Listener("onPress", &UIEventListener::onPress)
      .Listener("onSelect", &UIEventListener::onSelect)
      .Listener("onScroll", &UIEventListener::onScroll)
      .Listener("onDragStart", &UIEventListener::onDragStart)
      .Listener("onDrag", &UIEventListener::onDrag)
      .Listener("onDragOver", &UIEventListener::onDragOver)
      .Listener("onDragOut", &UIEventListener::onDragOut)
      .Listener("onDragEnd", &UIEventListener::onDragEnd)
      .Listener("onDrop", &UIEventListener::onDrop)
      .Listener("onKey", &UIEventListener::onKey);
}

void RegisterControls(lua_State* L) {
  ComponentClass<UIButton>(L, "UIButton")
      .Base<Behaviour>()
      .Field("hover", &UIButton::hover)
      .Field("pressed", &UIButton::pressed)
      .Field("disabledColor", &UIButton::disabledColor)
      .Field("normalSprite", &UIButton::normalSprite)
      .Field("hoverSprite", &UIButton::hoverSprite)
      .Field("pressedSprite", &UIButton::pressedSprite)
      .Field("disabledSprite", &UIButton::disabledSprite)
      .Property(
          "isEnabled", [](UIButton& b) { return b.isEnabled(); }, [](UIButton& b, bool v) { b.setIsEnabled(v); })
      .ReadOnly("state", [](UIButton& b) { return b.state(); })
      .Property(
          "tweenTarget", [](UIButton& b) { return b.tweenTarget(); },
          [](UIButton& b, GameObject* target) { b.setTweenTarget(target); })
      .Property(
          "defaultColor", [](UIButton& b) { return b.defaultColor(); },
          [](UIButton& b, const Color& c) { b.setDefaultColor(c); })
      .Listener("onClick", &UIButton::onClick)
      .StaticReadOnly("current", [] { return UIButton::current(); });

  ComponentClass<UIToggle>(L, "UIToggle")
      .Base<Behaviour>()
      .Field("group", &UIToggle::group)
      .Field("startsActive", &UIToggle::startsActive)
      .Field("optionCanBeNone", &UIToggle::optionCanBeNone)
      .Property(
          "value", [](UIToggle& t) { return t.value(); }, [](UIToggle& t, bool v) { t.setValue(v); })
      .Property(
          "activeSprite", [](UIToggle& t) { return t.activeSprite(); },
          [](UIToggle& t, UIWidget* w) { t.setActiveSprite(w); })
      .Listener("onChange", &UIToggle::onChange)
      .StaticReadOnly("current", [] { return UIToggle::current(); })
      .Static("GetActiveToggle", [](int group) { return UIToggle::GetActiveToggle(group); });

  ComponentClass<UIProgressBar>(L, "UIProgressBar")
      .Base<Behaviour>()
      .Property(
          "fillDirection", [](UIProgressBar& p) { return p.fillDirection; },
          [](UIProgressBar& p, int v) { p.fillDirection = EnumValue<UIProgressBar::FillDirection, 4>(v); })
      .Property(
          "numberOfSteps", [](UIProgressBar& p) { return p.numberOfSteps; },
          [](UIProgressBar& p, int steps) {
            if (steps < 0) throw BindError("a step count is 0 or more");
            p.numberOfSteps = steps;
          })
      .Property(
          "value", [](UIProgressBar& p) { return p.value(); }, [](UIProgressBar& p, float v) { p.setValue(v); })
      .Property(
          "foregroundWidget", [](UIProgressBar& p) { return p.foregroundWidget(); },
          [](UIProgressBar& p, UIWidget* w) { p.setForegroundWidget(w); })
      .Property(
          "backgroundWidget", [](UIProgressBar& p) { return p.backgroundWidget(); },
          [](UIProgressBar& p, UIWidget* w) { p.setBackgroundWidget(w); })
      .Property(
          "thumb", [](UIProgressBar& p) { return p.thumb(); }, [](UIProgressBar& p, GameObject* t) { p.setThumb(t); })
      .ReadOnly("isHorizontal", [](UIProgressBar& p) { return p.isHorizontal(); })
      .ReadOnly("isInverted", [](UIProgressBar& p) { return p.isInverted(); })
      .Method("ForceUpdate", [](UIProgressBar& p) { p.ForceUpdate(); })
      .Listener("onChange", &UIProgressBar::onChange)
      .StaticReadOnly("current", [] { return UIProgressBar::current(); });

  ComponentClass<UISlider>(L, "UISlider")
      .Base<UIProgressBar>()
      .Field("mFirstDrag", &UISlider::mFirstDrag)
      .Field("mDragVaild", &UISlider::mDragVaild)
      .Field("isDragSV", &UISlider::isDragSV)
      .Method("DragVaild", [](UISlider& s, const Vector2& delta) { return s.DragVaild(delta); })
      .Listener("onDragFinished", &UISlider::onDragFinished);

  ComponentClass<UIInput>(L, "UIInput")
      .Base<Behaviour>()
      .Field("defaultText", &UIInput::defaultText)
      .Field("characterLimit", &UIInput::characterLimit)
      .Property(
          "inputType", [](UIInput& i) { return i.inputType; },
          [](UIInput& i, int v) { i.inputType = EnumValue<UIInput::InputType, 2>(v); })
      .Property(
          "validation", [](UIInput& i) { return i.validation; },
          [](UIInput& i, int v) { i.validation = EnumValue<UIInput::Validation, 4>(v); })
      .Property(
          "value", [](UIInput& i) { return i.value(); }, [](UIInput& i, const std::string& v) { i.setValue(v); })
      .ReadOnly("isSelected", [](UIInput& i) { return i.isSelected(); })
      .Property(
          "label", [](UIInput& i) { return i.label(); }, [](UIInput& i, UILabel* label) { i.setLabel(label); })
      .Listener("onChange", &UIInput::onChange)
      .Listener("onSubmit", &UIInput::onSubmit)
      .StaticReadOnly("current", [] { return UIInput::current(); });
  // Enumerations nested in their classes: after the class tables exist.
  RegisterEnum(L, "UIButtonColor.State", {{"Normal", 0}, {"Hover", 1}, {"Pressed", 2}, {"Disabled", 3}});
  RegisterEnum(L, "UIProgressBar.FillDirection",
               {{"LeftToRight", 0}, {"RightToLeft", 1}, {"BottomToTop", 2}, {"TopToBottom", 3}});
  RegisterEnum(L, "UIInput.InputType", {{"Standard", 0}, {"Password", 1}});
  RegisterEnum(L, "UIInput.Validation", {{"None", 0}, {"Integer", 1}, {"Float", 2}, {"Alphanumeric", 3}});
}

void RegisterLayout(lua_State* L) {
  ComponentClass<UIGrid>(L, "UIGrid")
      .Base<Behaviour>()
      .Property(
          "arrangement", [](UIGrid& g) { return g.arrangement; },
          [](UIGrid& g, int v) { g.arrangement = EnumValue<UIGrid::Arrangement, 2>(v); })
      .Property(
          "sorting", [](UIGrid& g) { return g.sorting; },
          [](UIGrid& g, int v) { g.sorting = EnumValue<UIGrid::Sorting, 2>(v); })
      .Property(
          "pivot", [](UIGrid& g) { return g.pivot; },
          [](UIGrid& g, int v) { g.pivot = EnumValue<UIWidget::Pivot, 9>(v); })
      .Field("maxPerLine", &UIGrid::maxPerLine)
      .Field("cellWidth", &UIGrid::cellWidth)
      .Field("cellHeight", &UIGrid::cellHeight)
      .Field("hideInactive", &UIGrid::hideInactive)
      .Field("repositionNow", &UIGrid::repositionNow)
      .Listener("onReposition", &UIGrid::onReposition)
      .Method("GetChildList", [](UIGrid& g) { return g.GetChildList(); })
      .Method("Reposition", [](UIGrid& g) { g.Reposition(); });

  ComponentClass<UITable>(L, "UITable")
      .Base<Behaviour>()
      .Field("columns", &UITable::columns)
      .Property(
          "direction", [](UITable& t) { return t.direction; },
          [](UITable& t, int v) { t.direction = EnumValue<UITable::Direction, 2>(v); })
      .Property(
          "sorting", [](UITable& t) { return t.sorting; },
          [](UITable& t, int v) { t.sorting = EnumValue<UITable::Sorting, 2>(v); })
      .Property(
          "pivot", [](UITable& t) { return t.pivot; },
          [](UITable& t, int v) { t.pivot = EnumValue<UIWidget::Pivot, 9>(v); })
      .Field("hideInactive", &UITable::hideInactive)
      .Field("padding", &UITable::padding)
      .Field("ifAverageByArea", &UITable::ifAverageByArea)
      .Field("averageArea", &UITable::averageArea)
      .Field("repositionNow", &UITable::repositionNow)
      .Listener("onReposition", &UITable::onReposition)
      .Method("GetChildList", [](UITable& t) { return t.GetChildList(); })
      .Method("Reposition", [](UITable& t) { t.Reposition(); });

  ComponentClass<UIScrollView>(L, "UIScrollView")
      .Base<Behaviour>()
      .Property(
          "movement", [](UIScrollView& s) { return s.movement; },
          [](UIScrollView& s, int v) { s.movement = EnumValue<UIScrollView::Movement, 3>(v); })
      .Property(
          "dragEffect", [](UIScrollView& s) { return s.dragEffect; },
          [](UIScrollView& s, int v) { s.dragEffect = EnumValue<UIScrollView::DragEffect, 3>(v); })
      .Field("restrictWithinPanel", &UIScrollView::restrictWithinPanel)
      .Field("disableDragIfFits", &UIScrollView::disableDragIfFits)
      .Field("momentumAmount", &UIScrollView::momentumAmount)
      .Field("dampenStrength", &UIScrollView::dampenStrength)
      .ReadOnly("panel", [](UIScrollView& s) { return s.panel(); })
      .ReadOnly("isDragging", [](UIScrollView& s) { return s.isDragging(); })
      .ReadOnly("currentMomentum", [](UIScrollView& s) { return s.currentMomentum(); })
      .ReadOnly("shouldMove", [](UIScrollView& s) { return s.shouldMove(); })
      .Method("StopMomentum", [](UIScrollView& s) { s.StopMomentum(); })
      .Method("MoveRelative", [](UIScrollView& s, const Vector3& offset) { s.MoveRelative(offset); })
      .Method("RestrictWithinBounds", [](UIScrollView& s, bool instant) { return s.RestrictWithinBounds(instant); })
      .Method("Scroll", [](UIScrollView& s, float delta) { s.Scroll(delta); })
      .Listener("onDragStarted", &UIScrollView::onDragStarted)
      .Listener("onDragFinished", &UIScrollView::onDragFinished)
      .Listener("onStoppedMoving", &UIScrollView::onStoppedMoving);

  ComponentClass<UIDragScrollView>(L, "UIDragScrollView")
      .Base<Behaviour>()
      .Property(
          "scrollView", [](UIDragScrollView& d) { return d.scrollView(); },
          [](UIDragScrollView& d, UIScrollView* view) { d.setScrollView(view); });

  ComponentClass<SpringPanel>(L, "SpringPanel")
      .Base<Behaviour>()
      .Field("target", &SpringPanel::target)
      .Field("strength", &SpringPanel::strength)
      .Listener("onFinished", &SpringPanel::onFinished)
      .Static("Begin", [](GameObject* object, const Vector3& position, float strength) {
        return SpringPanel::Begin(object, position, strength);
      });

  ComponentClass<UICenterOnChild>(L, "UICenterOnChild")
      .Base<Behaviour>()
      .Field("springStrength", &UICenterOnChild::springStrength)
      .ReadOnly("centeredObject", [](UICenterOnChild& c) { return c.centeredObject(); })
      .Method("Recenter", [](UICenterOnChild& c) { c.Recenter(); })
      .Method("CenterOn", [](UICenterOnChild& c, Transform* target) { c.CenterOn(target); })
      .Listener("onCenter", &UICenterOnChild::onCenter);
  // Enumerations nested in their classes: after the class tables exist.
  RegisterEnum(L, "UIGrid.Arrangement", {{"Horizontal", 0}, {"Vertical", 1}});
  RegisterEnum(L, "UIGrid.Sorting", {{"None", 0}, {"Alphabetic", 1}});
  RegisterEnum(L, "UITable.Direction", {{"Down", 0}, {"Up", 1}});
  RegisterEnum(L, "UITable.Sorting", {{"None", 0}, {"Alphabetic", 1}});
  RegisterEnum(L, "UIScrollView.Movement", {{"Horizontal", 0}, {"Vertical", 1}, {"Unrestricted", 2}});
  RegisterEnum(L, "UIScrollView.DragEffect", {{"None", 0}, {"Momentum", 1}, {"MomentumAndSpring", 2}});
}

// One tweener class: the shared members come from UITweener; `from`, `to`,
// `value` and `Begin` are of its value type.
template <class T, class V>
Class<T> TweenClass(lua_State* L, const std::string& name) {
  Class<T> cls = ComponentClass<T>(L, name);
  cls.template Base<UITweener>()
      .Property(
          "from", [](T& t) { return t.from; }, [](T& t, const V& v) { t.from = v; })
      .Property(
          "to", [](T& t) { return t.to; }, [](T& t, const V& v) { t.to = v; })
      .ReadOnly("value", [](T& t) { return t.value(); })
      .Static("Begin",
              [](GameObject* object, float duration, const V& target) { return T::Begin(object, duration, target); });
  return cls;
}

// The scripts' tween methods, by their number in UITweener.Method.
constexpr kelvo::Ease kMethods[] = {kelvo::Ease::Linear,    kelvo::Ease::InSine,   kelvo::Ease::OutSine,
                                    kelvo::Ease::InOutSine, kelvo::Ease::InBounce, kelvo::Ease::OutBounce};
constexpr int kMethodCount = static_cast<int>(std::size(kMethods));

kelvo::Ease EaseOf(int method) {
  if (method < 0 || method >= kMethodCount) throw BindError("no such value: " + std::to_string(method));
  return kMethods[method];
}

// -1 for an easing a template named that has no script number.
int MethodOf(kelvo::Ease ease) {
  for (int i = 0; i < kMethodCount; ++i) {
    if (kMethods[i] == ease) return i;
  }
  return -1;
}

void RegisterTweens(lua_State* L) {
  ComponentClass<UITweener>(L, "UITweener")
      .Base<Behaviour>()
      .Property(
          "style", [](UITweener& t) { return t.style; },
          [](UITweener& t, int v) { t.style = EnumValue<UITweener::Style, 3>(v); })
      .Property(
          "method", [](UITweener& t) { return MethodOf(t.method); }, [](UITweener& t, int v) { t.method = EaseOf(v); })
      .Property(
          "duration", [](UITweener& t) { return t.duration; },
          [](UITweener& t, float d) {
            if (!(d >= 0.0f)) throw BindError("a duration is 0 or more");
            t.duration = d;
          })
      .Property(
          "delay", [](UITweener& t) { return t.delay; },
          [](UITweener& t, float d) {
            if (!(d >= 0.0f)) throw BindError("a delay is 0 or more");
            t.delay = d;
          })
      .Field("ignoreTimeScale", &UITweener::ignoreTimeScale)
      .Field("tweenGroup", &UITweener::tweenGroup)
      .Property(
          "tweenFactor", [](UITweener& t) { return t.tweenFactor(); },
          [](UITweener& t, float f) { t.setTweenFactor(f); })
      .ReadOnly("direction", [](UITweener& t) { return t.direction(); })
      .Method("PlayForward", [](UITweener& t) { t.PlayForward(); })
      .Method("PlayReverse", [](UITweener& t) { t.PlayReverse(); })
      .Method("Play", [](UITweener& t, bool forward) { t.Play(forward); })
      .Method("Toggle", [](UITweener& t) { t.Toggle(); })
      .Method("ResetToBeginning", [](UITweener& t) { t.ResetToBeginning(); })
      .Method("Sample", [](UITweener& t, float factor, bool isFinished) { t.Sample(factor, isFinished); })
      .Listener("onFinished", &UITweener::onFinished)
      .StaticReadOnly("current", [] { return UITweener::current(); });

  TweenClass<TweenPosition, Vector3>(L, "TweenPosition").Field("worldSpace", &TweenPosition::worldSpace);
  TweenClass<TweenScale, Vector3>(L, "TweenScale");
  TweenClass<TweenRotation, Vector3>(L, "TweenRotation");
  TweenClass<TweenAlpha, float>(L, "TweenAlpha");
  TweenClass<TweenColor, Color>(L, "TweenColor");
  TweenClass<TweenFill, float>(L, "TweenFill");
  TweenClass<TweenWidth, int>(L, "TweenWidth");
  TweenClass<TweenHeight, int>(L, "TweenHeight");
  // Enumerations nested in their classes: after the class tables exist.
  RegisterEnum(L, "UITweener.Style", {{"Once", 0}, {"Loop", 1}, {"PingPong", 2}});
  RegisterEnum(L, "UITweener.Method",
               {{"Linear", 0}, {"EaseIn", 1}, {"EaseOut", 2}, {"EaseInOut", 3}, {"BounceIn", 4}, {"BounceOut", 5}});
}

}  // namespace

void RegisterToolkitClasses(lua_State* L) {
  RegisterComponentLookUps(L);
  RegisterValueTypes(L);
  RegisterRender(L);
  RegisterWidgets(L);
  RegisterPanels(L);
  RegisterEvents(L);
  RegisterControls(L);
  RegisterLayout(L);
  RegisterTweens(L);
}

void AddScriptComponentTypeTest(const std::string& name, ScriptComponentTest test) {
  for (const auto& known : ComponentTypes()) {
    if (known.first == name) return;
  }
  ComponentTypes().emplace_back(name, test);
}

}  // namespace LuaFramework::bind
