#pragma once
// UIAtlas: one picture holding many sprites. An atlas is a template whose
// root carries this component:
//   {"type": "UIAtlas", "texture": {"asset": "UI/Atlases/Common.png"},
//    "pixelSize": 1,
//    "sprites": [{"name": "button", "x": 0, "y": 0, "width": 64, "height": 32,
//                 "border": [left, bottom, right, top],
//                 "padding": [left, bottom, right, top]}]}
// Sprite rectangles count x from the left and y from the top of the picture;
// borders and paddings are pixels. UIAtlas::Load keeps one instance per
// template path (under an inactive holder object that survives scene
// loads). Main thread.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/rect.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"

namespace kelvo::gui {

struct UISpriteData {
  std::string name;
  int x = 0, y = 0, width = 0, height = 0;  // pixels, y from the top
  int borderLeft = 0, borderRight = 0, borderTop = 0, borderBottom = 0;
  int paddingLeft = 0, paddingRight = 0, paddingTop = 0, paddingBottom = 0;
  bool hasBorder() const { return (borderLeft | borderRight | borderTop | borderBottom) != 0; }
};

class UIAtlas : public Cloneable<UIAtlas> {
 public:
  UIAtlas() = default;
  UIAtlas(const UIAtlas&) = default;

  // The atlas made from a template path, loaded once; null (with an error
  // line) when the template is missing or has no atlas.
  static UIAtlas* Load(std::string_view templatePath);

  const std::shared_ptr<Material>& spriteMaterial() const { return material_; }
  std::shared_ptr<Texture2D> texture() const { return material_ ? material_->mainTexture() : nullptr; }
  void setTexture(std::shared_ptr<Texture2D> texture);
  float pixelSize() const { return pixelSize_; }
  void setPixelSize(float size) { pixelSize_ = size > 0.0f ? size : 1.0f; }

  const std::vector<UISpriteData>& spriteList() const { return sprites_; }
  void AddSprite(UISpriteData sprite);
  // Null when the atlas has no sprite of that name.
  const UISpriteData* GetSprite(std::string_view name) const;
  // Texture coordinates (v bottom-up) of a pixel rectangle given with y from
  // the top.
  Rect UvRect(int x, int y, int width, int height) const;

  void ReadFields(const Fields& fields) override;

 private:
  std::shared_ptr<Material> material_ = std::make_shared<Material>();
  float pixelSize_ = 1.0f;
  std::vector<UISpriteData> sprites_;
};

}  // namespace kelvo::gui
