#pragma once
// UISprite: a widget drawing one sprite of an atlas.
// * Simple: the sprite stretched over the widget (its padding kept as
//   empty margin).
// * Sliced: nine pieces; the borders keep their pixel size (times the
//   atlas's pixel size) and the middle stretches; a widget smaller than its
//   borders shrinks them in proportion. fillCenter = false leaves the
//   middle out.
// * Filled: only fillAmount (0..1) of the sprite is drawn: Horizontal from
//   the left, Vertical from the bottom (invert: from the other side);
//   Radial90 around the bottom-left corner, Radial180 around the bottom
//   middle, Radial360 around the centre, clockwise from the top (left for
//   Radial180) or anticlockwise with invert.
// flip mirrors the picture horizontally, vertically or both. Main thread.

#include <functional>
#include <string>
#include <vector>

#include "toolkit/UIAtlas.h"
#include "toolkit/UIWidget.h"

namespace kelvo::gui {

class UISprite : public UIWidget {
 public:
  enum class Type { Simple, Sliced, Tiled, Filled };
  enum class Flip { Nothing, Horizontally, Vertically, Both };
  enum class FillDirection { Horizontal, Vertical, Radial90, Radial180, Radial360 };
  // The names templates and scripts use.
  static constexpr auto kTypeNames = DescribeEnum<Type>(
      {{"Simple", Type::Simple}, {"Sliced", Type::Sliced}, {"Tiled", Type::Tiled}, {"Filled", Type::Filled}});
  static constexpr auto kFlipNames = DescribeEnum<Flip>({{"Nothing", Flip::Nothing},
                                                         {"Horizontally", Flip::Horizontally},
                                                         {"Vertically", Flip::Vertically},
                                                         {"Both", Flip::Both}});
  static constexpr auto kFillDirectionNames = DescribeEnum<FillDirection>({{"Horizontal", FillDirection::Horizontal},
                                                                           {"Vertical", FillDirection::Vertical},
                                                                           {"Radial90", FillDirection::Radial90},
                                                                           {"Radial180", FillDirection::Radial180},
                                                                           {"Radial360", FillDirection::Radial360}});

  UISprite() = default;
  UISprite(const UISprite&) = default;
  std::unique_ptr<Component> Clone() const override { return std::make_unique<UISprite>(*this); }

  UIAtlas* atlas() const { return atlas_.get(); }
  void setAtlas(UIAtlas* atlas);
  const std::string& spriteName() const { return spriteName_; }
  void setSpriteName(std::string name);
  // The atlas entry, or null when there is no atlas or no such sprite.
  const UISpriteData* GetAtlasSprite() const;

  Type type() const { return type_; }
  void setType(Type type);
  Flip flip() const { return flip_; }
  void setFlip(Flip flip);
  FillDirection fillDirection() const { return fillDirection_; }
  void setFillDirection(FillDirection direction);
  float fillAmount() const { return fillAmount_; }
  void setFillAmount(float amount);
  bool invert() const { return invert_; }
  void setInvert(bool invert);
  bool fillCenter() const { return fillCenter_; }
  void setFillCenter(bool fill);

  // Language variants. The lists are filled when a template is authored
  // (ResetMuliteLanguage) and only read at run time: InitLanguageList shows
  // the variant of the chosen language when the sprite has one.
  bool mIsMulitLanguage = false;
  std::vector<std::string> mMulitLanguageList;  // sprite name per language; "" where the atlas has none
  std::vector<std::string> mCommonSupLang;      // lower-case language codes, parallel to the names
  bool mIsMulitLanguageSnap = false;            // take the picture's own size after a switch
  bool isMulitLanguage() const { return mIsMulitLanguage; }
  void setIsMulitLanguage(bool value) {
    if (value != mIsMulitLanguage) mIsMulitLanguage = value;
  }
  const std::vector<std::string>& mulitLanguageList() const { return mMulitLanguageList; }
  const std::vector<std::string>& commonSupLang() const { return mCommonSupLang; }
  void InitLanguageList();
  void ResetMuliteLanguage();
  // Where the chosen language and the common language list come from; the
  // defaults read the stored setting "SelectLanguage" (default "en") and give
  // no common list. The language layer above installs its own.
  static void SetLanguageSources(std::function<std::string()> selectedLanguage,
                                 std::function<std::vector<std::string>()> commonLanguages);

  std::shared_ptr<Material> material() const override;
  std::shared_ptr<Texture2D> mainTexture() const override;
  Vector4 drawingDimensions() const override;
  void OnFill(UIGeometry& geometry) override;
  // Simple and filled sprites take the sprite's size (with padding) times
  // the atlas's pixel size; sliced ones keep theirs.
  void MakePixelPerfect() override;

  void ReadFields(const Fields& fields) override;

 private:
  void FillSimple(UIGeometry& g, const UISpriteData& sprite);
  void FillSliced(UIGeometry& g, const UISpriteData& sprite);
  void FillTiled(UIGeometry& g, const UISpriteData& sprite);
  void FillFilled(UIGeometry& g, const UISpriteData& sprite);
  // The sprite's texture rectangle with the flip applied (u0, v0, u1, v1).
  Vector4 FlippedUv(const Rect& uv) const;

  Handle<UIAtlas> atlas_;
  std::string spriteName_;
  Type type_ = Type::Simple;
  Flip flip_ = Flip::Nothing;
  FillDirection fillDirection_ = FillDirection::Radial360;
  float fillAmount_ = 1.0f;
  bool invert_ = false;
  bool fillCenter_ = true;
  bool warnedMissing_ = false;
};

}  // namespace kelvo::gui
