#pragma once
// UITexture: a widget drawing a whole texture (or the part uvRect selects,
// 0..1 with v bottom-up) stretched over the widget. Its texture comes from
// code (setMainTexture) or a template ({"asset": "UI/Pictures/bg.png"}).
// Each distinct texture is its own batch. Main thread.

#include "engine/math/rect.h"
#include "toolkit/UIWidget.h"

namespace kelvo::gui {

class UITexture : public UIWidget {
 public:
  UITexture() = default;
  UITexture(const UITexture&) = default;
  std::unique_ptr<Component> Clone() const override { return std::make_unique<UITexture>(*this); }

  std::shared_ptr<Texture2D> mainTexture() const override;
  void setMainTexture(std::shared_ptr<Texture2D> texture);
  const Rect& uvRect() const { return uvRect_; }
  void setUvRect(const Rect& rect);

  void OnFill(UIGeometry& geometry) override;
  // The texture's own size (its uvRect part).
  void MakePixelPerfect() override;
  void ReadFields(const Fields& fields) override;

 private:
  std::shared_ptr<Texture2D> texture_;
  Rect uvRect_{0, 0, 1, 1};
};

}  // namespace kelvo::gui
