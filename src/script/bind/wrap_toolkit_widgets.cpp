// Widgets and panels: UIRect, UIWidget, UILabel, UIAtlas, UISprite,
// UITexture, UIPanel, UIRoot and their enumerations.

#include "script/bind/ToolkitWrap.h"

namespace LuaFramework::bind::toolkit_wrap {

// --- widgets --------------------------------------------------------------

void RegisterWidgets(lua_State* L) {
  // UIRect is registered first because UIWidget below and UIPanel in RegisterPanels both name it
  // as their base, and the widget classes follow in the same base-before-derived order. A script
  // may set alpha but only read finalAlpha and parent.
  Class<UIRect>(L, "UIRect")
      .Base<Behaviour>()
      .Property("alpha", &UIRect::alpha, &UIRect::setAlpha)
      .ReadOnly("finalAlpha", &UIRect::finalAlpha)
      .ReadOnly("parent", &UIRect::parentRect);

  // For pivot and keepAspectRatio the getter returns the enumeration while the setter takes a
  // plain int and sends it through EnumValue with the matching name table before the C++ setter
  // sees it. Keep that step when adding another enumerated property, since a bare cast would skip
  // the table. mainTexture has no setter at this level; UITexture adds one. autoResizeAverageArea
  // is bound as a field, so a write from a script stores the value and calls no setter.
  Class<UIWidget>(L, "UIWidget")
      .Base<UIRect>()
      .Property("color", &UIWidget::color, &UIWidget::setColor)
      .Property("depth", &UIWidget::depth, &UIWidget::setDepth)
      .Property("width", &UIWidget::width, &UIWidget::setWidth)
      .Property("height", &UIWidget::height, &UIWidget::setHeight)
      .Property(
          "pivot", [](UIWidget& w) { return w.pivot(); },
          [](UIWidget& w, int v) { w.setPivot(EnumValue(UIWidget::kPivotNames, v)); })
      .Property(
          "keepAspectRatio", [](UIWidget& w) { return w.keepAspectRatio(); },
          [](UIWidget& w, int v) { w.setKeepAspectRatio(EnumValue(UIWidget::kAspectRatioSourceNames, v)); })
      .ReadOnly("aspectRatio", &UIWidget::aspectRatio)
      .ReadOnly("localSize", &UIWidget::localSize)
      .ReadOnly("isVisible", &UIWidget::isVisible)
      .ReadOnly("panel", &UIWidget::panel)
      .ReadOnly("mainTexture", &UIWidget::mainTexture)
      .Property("shader", &UIWidget::shader, &UIWidget::setShader)
      .Property("isGray", &UIWidget::isGray, &UIWidget::setIsGray)
      .Method("SetDimensions", [](UIWidget& w, int width, int height) { w.SetDimensions(width, height); },
              {"width", "height"})
      .Method("MakePixelPerfect", [](UIWidget& w) { w.MakePixelPerfect(); })
      .Method("MarkAsChanged", [](UIWidget& w) { w.MarkAsChanged(); })
      .Method("ResizeCollider", [](UIWidget& w) { w.ResizeCollider(); })
      .Method("ResizeTableAverageArea", &UIWidget::ResizeTableAverageArea)
      .Field("autoResizeAverageArea", &UIWidget::autoResizeAverageArea);

  // spacingX and spacingY share the one C++ setter, setSpacing(x, y), so each script setter reads
  // the other axis back and passes it along unchanged. With a spacing of 2 and 5, assigning 4 to
  // spacingX calls setSpacing(4, 5), and assigning 0 to spacingY after that calls setSpacing(4,
  // 0). SetGradient likewise takes both colours in one call, while applyGradient is a property of
  // its own. StripSymbols is static, so a script can use it on a string without having a label.
  Class<UILabel>(L, "UILabel")
      .Base<UIWidget>()
      .Property("text", &UILabel::text, &UILabel::setText)
      .Property("fontSize", &UILabel::fontSize, &UILabel::setFontSize)
      .Property("fontName", &UILabel::fontName, &UILabel::setFontName)
      .Field("supportEncoding", &UILabel::supportEncoding)
      .Property(
          "effectStyle", [](UILabel& l) { return l.effectStyle(); },
          [](UILabel& l, int v) { l.setEffectStyle(EnumValue(UILabel::kEffectNames, v)); })
      .Property("effectColor", &UILabel::effectColor, &UILabel::setEffectColor)
      .Property("effectDistance", &UILabel::effectDistance, &UILabel::setEffectDistance)
      .Property("applyGradient", &UILabel::applyGradient, &UILabel::setApplyGradient)
      .Method("SetGradient", [](UILabel& l, const Color& top, const Color& bottom) { l.setGradient(top, bottom); },
              {"top", "bottom"})
      .Property(
          "overflowMethod", [](UILabel& l) { return l.overflowMethod(); },
          [](UILabel& l, int v) { l.setOverflowMethod(EnumValue(UILabel::kOverflowNames, v)); })
      .Property(
          "alignment", [](UILabel& l) { return l.alignment(); },
          [](UILabel& l, int v) { l.setAlignment(EnumValue(UILabel::kAlignmentNames, v)); })
      .Property(
          "spacingX", [](UILabel& l) { return l.spacingX(); }, [](UILabel& l, int x) { l.setSpacing(x, l.spacingY()); })
      .Property(
          "spacingY", [](UILabel& l) { return l.spacingY(); }, [](UILabel& l, int y) { l.setSpacing(l.spacingX(), y); })
      .Property("maxLineCount", &UILabel::maxLineCount, &UILabel::setMaxLineCount)
      .ReadOnly("multiLine", &UILabel::multiLine)
      .ReadOnly("processedText",
                [](UILabel& l) {
                  // The getter runs the processing itself, so a script that has just changed the
                  // text or the font size can read the result without calling ProcessText first.
                  // Reading this property therefore does work on the label and is not a plain
                  // lookup.
                  l.ProcessText();
                  return l.processedText();
                })
      .ReadOnly("printedSize",
                [](UILabel& l) {
                  // The printed size comes out of the same processing as processedText, so it is
                  // refreshed the same way. A script that reads both properties runs ProcessText
                  // twice.
                  l.ProcessText();
                  return l.printedSize();
                })
      .Method("ProcessText", [](UILabel& l) { l.ProcessText(); })
      .Static("StripSymbols", [](const std::string& text) { return UILabel::StripSymbols(text); }, {"text"});

  // UIAtlas comes before UISprite, whose atlas property takes and returns one. A script gets an
  // atlas by path through the static Load and can then assign it to a sprite.
  Class<UIAtlas>(L, "UIAtlas")
      .Base<Behaviour>()
      .Static("Load", [](const std::string& path) { return UIAtlas::Load(path); }, {"path"});

  // isMulitLanguage and mIsMulitLanguage are two script names for the same getter and setter, so a
  // write through one is seen through the other; change both lines together. mIsMulitLanguageSnap
  // is a separate data member bound directly, and writing it does not go through
  // setIsMulitLanguage. type, flip and fillDirection take ints that pass through EnumValue, as in
  // UIWidget.
  Class<UISprite>(L, "UISprite")
      .Base<UIWidget>()
      .Property(
          "atlas", [](UISprite& s) { return s.atlas(); }, [](UISprite& s, UIAtlas* atlas) { s.setAtlas(atlas); })
      .Property("spriteName", &UISprite::spriteName, &UISprite::setSpriteName)
      .Property(
          "type", [](UISprite& s) { return s.type(); },
          [](UISprite& s, int v) { s.setType(EnumValue(UISprite::kTypeNames, v)); })
      .Property(
          "flip", [](UISprite& s) { return s.flip(); },
          [](UISprite& s, int v) { s.setFlip(EnumValue(UISprite::kFlipNames, v)); })
      .Property(
          "fillDirection", [](UISprite& s) { return s.fillDirection(); },
          [](UISprite& s, int v) { s.setFillDirection(EnumValue(UISprite::kFillDirectionNames, v)); })
      .Property("fillAmount", &UISprite::fillAmount, &UISprite::setFillAmount)
      .Property("invert", &UISprite::invert, &UISprite::setInvert)
      .Property("fillCenter", &UISprite::fillCenter, &UISprite::setFillCenter)
      .Property("isMulitLanguage", &UISprite::isMulitLanguage, &UISprite::setIsMulitLanguage)
      .Property("mIsMulitLanguage", &UISprite::isMulitLanguage, &UISprite::setIsMulitLanguage)
      .ReadOnly("mulitLanguageList", &UISprite::mulitLanguageList)
      .ReadOnly("commonSupLang", &UISprite::commonSupLang)
      .Field("mIsMulitLanguageSnap", &UISprite::mIsMulitLanguageSnap)
      .Method("InitLanguageList", &UISprite::InitLanguageList)
      .Method("ResetMuliteLanguage", &UISprite::ResetMuliteLanguage);

  // mainTexture is declared again here, this time with a setter, because UIWidget offers it for
  // reading only. Dropping this line would leave scripts with the read-only form inherited from
  // the base.
  Class<UITexture>(L, "UITexture")
      .Base<UIWidget>()
      .Property("mainTexture", &UITexture::mainTexture, &UITexture::setMainTexture)
      .Property("uvRect", &UITexture::uvRect, &UITexture::setUvRect);
  // Enumerations nested in their classes: after the class tables exist.
  RegisterEnum(L, "UIWidget.Pivot", UIWidget::kPivotNames);
  // The keepAspectRatio setter checks against this same table, so the numbers scripts take from
  // the enumeration and the numbers the setter looks up cannot drift apart. The registrations
  // below pair up with their setters in the same way.
  RegisterEnum(L, "UIWidget.AspectRatioSource", UIWidget::kAspectRatioSourceNames);
  // Pairs with UILabel.effectStyle.
  RegisterEnum(L, "UILabel.Effect", UILabel::kEffectNames);
  // Pairs with UILabel.overflowMethod.
  RegisterEnum(L, "UILabel.Overflow", UILabel::kOverflowNames);
  // Pairs with UILabel.alignment.
  RegisterEnum(L, "UILabel.Alignment", UILabel::kAlignmentNames);
  // Pairs with UISprite.type.
  RegisterEnum(L, "UISprite.Type", UISprite::kTypeNames);
  // Pairs with UISprite.flip.
  RegisterEnum(L, "UISprite.Flip", UISprite::kFlipNames);
  // Pairs with UISprite.fillDirection.
  RegisterEnum(L, "UISprite.FillDirection", UISprite::kFillDirectionNames);
}

// Both classes here derive from types registered elsewhere: UIPanel from UIRect, which
// RegisterWidgets sets up, and UIRoot from Behaviour.
void RegisterPanels(lua_State* L) {
  // renderQueue selects a mode from kRenderQueueNames, while startingRenderQueue is the separate
  // number that goes with it. The base region, offset and softness of the clipping can be written,
  // but finalClipRegion and hasClipping can only be read. Find and list belong to the class and
  // need no panel object.
  Class<UIPanel>(L, "UIPanel")
      .Base<UIRect>()
      .Property("depth", &UIPanel::depth, &UIPanel::setDepth)
      .Property(
          "renderQueue", [](UIPanel& p) { return p.renderQueue(); },
          [](UIPanel& p, int v) { p.setRenderQueue(EnumValue(UIPanel::kRenderQueueNames, v)); })
      .Property("startingRenderQueue", &UIPanel::startingRenderQueue, &UIPanel::setStartingRenderQueue)
      .Property(
          "clipping", [](UIPanel& p) { return p.clipping(); },
          [](UIPanel& p, int v) { p.setClipping(EnumValue(UIPanel::kClippingNames, v)); })
      .ReadOnly("hasClipping", &UIPanel::hasClipping)
      .Property("baseClipRegion", &UIPanel::baseClipRegion, &UIPanel::setBaseClipRegion)
      .Property("clipOffset", &UIPanel::clipOffset, &UIPanel::setClipOffset)
      .Property("clipSoftness", &UIPanel::clipSoftness, &UIPanel::setClipSoftness)
      .ReadOnly("finalClipRegion", &UIPanel::finalClipRegion)
      .Listener("onClipMove", &UIPanel::onClipMove, {"panel"})
      .Static("Find", [](Transform* t) { return UIPanel::Find(t); }, {"trans"})
      .StaticReadOnly("list", [] { return UIPanel::list(); });

  // The C++ members are public data, so these setters assign them directly. Width and height
  // limits go through Positive first and scalingStyle through EnumValue; binding them as plain
  // fields, like fitWidth and fitHeight, would lose those steps. The setters only store the value
  // and do not call UpdateScale, which scripts can call as a method.
  Class<UIRoot>(L, "UIRoot")
      .Base<Behaviour>()
      .Property(
          "scalingStyle", [](UIRoot& r) { return r.scalingStyle; },
          [](UIRoot& r, int v) { r.scalingStyle = EnumValue(UIRoot::kScalingNames, v); })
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
      .ReadOnly("activeHeight", &UIRoot::activeHeight)
      .ReadOnly("pixelSizeAdjustment", &UIRoot::pixelSizeAdjustment)
      .Method("GetPixelSizeAdjustment",
              [](UIRoot& r, int screenHeight) { return r.GetPixelSizeAdjustment(screenHeight); }, {"screenHeight"})
      .Method("UpdateScale", [](UIRoot& r) { r.UpdateScale(); })
      .StaticReadOnly("list", [] { return UIRoot::list(); });
  // Enumerations nested in their classes: after the class tables exist.
  RegisterEnum(L, "UIPanel.RenderQueue", UIPanel::kRenderQueueNames);
  // The table belongs to UIPanel in C++ but scripts find it under UIDrawCall, so the two names
  // differ on purpose of lookup: UIPanel.clipping takes its numbers from UIDrawCall.Clipping.
  RegisterEnum(L, "UIDrawCall.Clipping", UIPanel::kClippingNames);
  // Pairs with UIRoot.scalingStyle.
  RegisterEnum(L, "UIRoot.Scaling", UIRoot::kScalingNames);
}

}  // namespace LuaFramework::bind::toolkit_wrap
