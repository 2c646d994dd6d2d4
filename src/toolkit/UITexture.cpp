/*
 * Draws one texture as a single quad. The widget's own texture wins over the one UIWidget
 * supplies, and drawing and sizing both go through mainTexture, so they follow the same choice.
 * The setters mark the widget changed only when the value differs.
 */
#include "toolkit/UITexture.h"

#include <cmath>

#include "engine/assets/resources.h"
#include "engine/core/fields.h"

namespace kelvo::gui {

std::shared_ptr<Texture2D> UITexture::mainTexture() const {
  if (texture_) return texture_;
  return UIWidget::mainTexture();
}

void UITexture::setMainTexture(std::shared_ptr<Texture2D> texture) {
  if (texture == texture_) return;
  texture_ = std::move(texture);
  MarkAsChanged();
}

void UITexture::setUvRect(const Rect& rect) {
  if (rect == uvRect_) return;
  uvRect_ = rect;
  MarkAsChanged();
}

void UITexture::OnFill(UIGeometry& geometry) {
  if (!mainTexture()) return;
  const Vector4 d = drawingDimensions();
  geometry.AddQuad(d.x, d.y, d.z, d.w, uvRect_.xMin(), uvRect_.yMin(), uvRect_.xMax(), uvRect_.yMax(), fillColor());
}

// A texture 256 wide with uvRect width 0.5 makes the widget 128 wide. The base class then finishes
// the job, even without a texture.
void UITexture::MakePixelPerfect() {
  if (const std::shared_ptr<Texture2D> texture = mainTexture()) {
    SetDimensions(static_cast<int>(std::lround(texture->width() * uvRect_.width)),
                  static_cast<int>(std::lround(texture->height() * uvRect_.height)));
  }
  UIWidget::MakePixelPerfect();
}

void UITexture::ReadFields(const Fields& fields) {
  UIWidget::ReadFields(fields);
  const std::string path = fields.AssetPath("texture");
  // No path keeps the current texture; a failed load clears it, so mainTexture falls back to the
  // base.
  if (!path.empty()) {
    std::string error;
    texture_ = Resources::LoadNamed<Texture2D>(path, &error);  // shared with every widget showing it
    if (!texture_) Log::Error(fields.where() + ": cannot load the texture \"" + path + "\": " + error);
  }
  fields.Read("uvRect", uvRect_);
}

}  // namespace kelvo::gui
