/*
 * Keeps a widget's colour, size, pivot and shader, and caches the geometry built from them.
 * Setters that affect the geometry set a changed flag, and UpdateGeometry refills through OnFill
 * and onPostFill only when it is set; alpha, depth and shader changes leave the cache alone. Size
 * and pivot changes made through the setters meet in DimensionsChanged, which also updates a table
 * and tells listeners. Enabling and disabling maintain one shared list of widgets in enabling
 * order.
 */
#include "toolkit/UIWidget.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "engine/core/fields.h"
#include "engine/core/transform.h"
#include "engine/physics2d/box_collider.h"
#include "toolkit/UIDrawCall.h"
#include "toolkit/UIPanel.h"
#include "toolkit/UITable.h"

namespace kelvo::gui {
namespace {

// Besides limiting the size, this keeps the height from being zero where the aspect ratio is
// computed as width over height.
constexpr int kMinSize = 2;

struct WidgetList {
  std::vector<Handle<UIWidget>> enabled;
  std::uint64_t nextOrder = 1;
};

WidgetList& widgets() {
  static WidgetList list;
  return list;
}

}  // namespace

bool PivotFromName(const std::string& name, UIWidget::Pivot& out) {
  const std::optional<UIWidget::Pivot> pivot = UIWidget::kPivotNames.FromName(name);
  if (pivot) out = *pivot;
  return pivot.has_value();
}

// The copy shares the material and takes over the fill and render callbacks, but not hitTest or
// the onChange and onRenderQueueChanged listeners. Its geometry starts empty and marked as
// changed, with no draw call or enabling order yet.
UIWidget::UIWidget(const UIWidget& other)
    : UIRect(other),
      onPostFill(other.onPostFill),
      onRender(other.onRender),
      color_(other.color_),
      depth_(other.depth_),
      width_(other.width_),
      height_(other.height_),
      pivot_(other.pivot_),
      keepAspectRatio_(other.keepAspectRatio_),
      aspectRatio_(other.aspectRatio_),
      material_(other.material_),
      shader_(other.shader_),
      isGray_(other.isGray_) {
  autoResizeBoxCollider = other.autoResizeBoxCollider;
  autoResizeAverageArea = other.autoResizeAverageArea;
}

void UIWidget::setColor(const Color& color) {
  if (color == color_) return;
  color_ = color;
  MarkAsChanged();
}

// Does not mark the geometry as changed, because fillColor leaves alpha out of it; a fade
// therefore costs no refill.
void UIWidget::setAlpha(float value) {
  value = std::clamp(value, 0.0f, 1.0f);
  if (value == color_.a) return;
  color_.a = value;
}

float UIWidget::finalAlpha() const {
  for (UIPanel* own : gameObject()->GetComponents<UIPanel>()) {
    if (own->enabled()) return color_.a * own->finalAlpha();
  }
  return UIRect::finalAlpha();
}

void UIWidget::setDepth(int depth) { depth_ = depth; }

// The table is laid out before onChange is raised, so listeners find it already adjusted to the
// new size.
void UIWidget::DimensionsChanged() {
  MarkAsChanged();
  if (autoResizeAverageArea) ResizeTableAverageArea();
  onChange(*this);
}

void UIWidget::ResizeTableAverageArea() {
  if (gameObject() == nullptr || !gameObject()->activeInHierarchy()) return;
  UITable* table = GetComponent<UITable>();
  if (table == nullptr || !table->ifAverageByArea) return;
  table->averageArea = Vector2(static_cast<float>(width_), static_cast<float>(height_));
  table->Reposition();
}

// Only BasedOnWidth moves the other side: at ratio 2, a width of 200 gives a height of 100. The
// ratio must stay above zero for this division.
void UIWidget::setWidth(int width) {
  SetDimensions(width, keepAspectRatio_ == AspectRatioSource::BasedOnWidth
                           ? static_cast<int>(std::lround(width / aspectRatio_))
                           : height_);
}

void UIWidget::setHeight(int height) {
  SetDimensions(keepAspectRatio_ == AspectRatioSource::BasedOnHeight
                    ? static_cast<int>(std::lround(height * aspectRatio_))
                    : width_,
                height);
}

// Clamps before comparing, so asking for 0 on a side that is already 2 changes nothing and raises
// no event.
void UIWidget::SetDimensions(int width, int height) {
  width = std::max(kMinSize, width);
  height = std::max(kMinSize, height);
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  DimensionsChanged();
}

// Freezes the ratio of the current size without resizing; later setWidth or setHeight calls use
// it.
void UIWidget::setKeepAspectRatio(AspectRatioSource source) {
  keepAspectRatio_ = source;
  if (source != AspectRatioSource::Free) aspectRatio_ = static_cast<float>(width_) / static_cast<float>(height_);
}

// The transform stays put, so the rectangle shifts around it: at width 100, going from Center to
// Left moves the span from -50..50 to 0..100.
void UIWidget::setPivot(Pivot pivot) {
  if (pivot == pivot_) return;
  pivot_ = pivot;
  DimensionsChanged();
}

Vector2 UIWidget::PivotOffsetOf(Pivot pivot) {
  switch (pivot) {
    case Pivot::TopLeft:
      return {0.0f, 1.0f};
    case Pivot::Top:
      return {0.5f, 1.0f};
    case Pivot::TopRight:
      return {1.0f, 1.0f};
    case Pivot::Left:
      return {0.0f, 0.5f};
    case Pivot::Center:
      return {0.5f, 0.5f};
    case Pivot::Right:
      return {1.0f, 0.5f};
    case Pivot::BottomLeft:
      return {0.0f, 0.0f};
    case Pivot::Bottom:
      return {0.5f, 0.0f};
    case Pivot::BottomRight:
      return {1.0f, 0.0f};
  }
  return {0.5f, 0.5f};
}

// The object's origin is the pivot point. A 100 by 40 widget with a TopLeft pivot gives (0, -40,
// 100, 0).
Vector4 UIWidget::drawingDimensions() const {
  const Vector2 offset = pivotOffset();
  const float left = -offset.x * width_;
  const float bottom = -offset.y * height_;
  return {left, bottom, left + width_, bottom + height_};
}

// Runs clockwise from the bottom left. It uses the full size, so an override of drawingDimensions
// does not affect the corners.
std::array<Vector3, 4> UIWidget::localCorners() const {
  const Vector2 offset = pivotOffset();
  const float left = -offset.x * width_;
  const float bottom = -offset.y * height_;
  const float right = left + width_;
  const float top = bottom + height_;
  return {Vector3(left, bottom, 0), Vector3(left, top, 0), Vector3(right, top, 0), Vector3(right, bottom, 0)};
}

void UIWidget::setMaterial(std::shared_ptr<Material> material) {
  material_ = std::move(material);
  MarkAsChanged();
}

std::shared_ptr<Texture2D> UIWidget::mainTexture() const {
  const std::shared_ptr<Material> mat = material();
  return mat ? mat->mainTexture() : nullptr;
}

const std::string& UIWidget::shader() const {
  if (!shader_.empty()) return shader_;
  // The material is held by the widget or its atlas, so its text outlives this call.
  if (const std::shared_ptr<Material> mat = material()) return mat->shader();
  // Static, because the function returns a reference that must remain valid after the call.
  static const std::string colored(shaders::kColored);
  return colored;
}

void UIWidget::setShader(std::string shader) { shader_ = std::move(shader); }

// Replaces any explicit shader name; turning grey off sets the coloured shader and does not bring
// back an earlier one.
void UIWidget::setIsGray(bool gray) {
  if (gray == isGray_) return;
  isGray_ = gray;
  setShader(gray ? shaders::kGrayed : shaders::kColored);
}

UIPanel* UIWidget::panel() const { return UIPanel::Find(transform()); }

UIDrawCall* UIWidget::drawCall() const { return drawCall_.lock().get(); }

bool UIWidget::isVisible() const {
  if (!isActiveAndEnabled() || finalAlpha() <= 0.001f) return false;
  const UIPanel* owner = panel();
  return owner != nullptr && owner->IsVisible(*this);
}

const UIGeometry& UIWidget::UpdateGeometry() {
  if (changed_) {
    // Cleared before the hooks run, so a MarkAsChanged made while filling survives and causes
    // another refill next time.
    changed_ = false;
    geometry_.Clear();
    OnFill(geometry_);
    if (!onPostFill.empty()) onPostFill(*this, geometry_);
  }
  return geometry_;
}

void UIWidget::ResizeCollider() {
  BoxCollider* box = GetComponent<BoxCollider>();
  if (box == nullptr) return;
  // The qualified call bypasses overrides, so the collider covers the whole widget even where a
  // subclass draws a smaller area.
  const Vector4 d = UIWidget::drawingDimensions();
  box->setCenter(Vector3((d.x + d.z) / 2.0f, (d.y + d.w) / 2.0f, 0.0f));
  box->setSize(Vector3(d.z - d.x, d.w - d.y, 0.0f));
}

void UIWidget::MakePixelPerfect() {
  Vector3 position = transform()->localPosition();
  position.x = std::round(position.x);
  position.y = std::round(position.y);
  transform()->setLocalPosition(position);
  // An odd size around a centred pivot would put edges on half pixels.
  const Vector2 offset = pivotOffset();
  int w = width_;
  int h = height_;
  // A centred width of 101 would put the edges at 50.5, so it grows to 102. SetDimensions then
  // applies both sides without the kept ratio.
  if (offset.x == 0.5f && (w & 1) != 0) ++w;
  if (offset.y == 0.5f && (h & 1) != 0) ++h;
  SetDimensions(w, h);
}

// Writes the members directly, so loading does not raise onChange or resize a table; the single
// MarkAsChanged at the end covers the geometry.
void UIWidget::ReadFields(const Fields& fields) {
  fields.Read("color", color_);
  fields.Read("depth", depth_);
  int w = width_;
  int h = height_;
  fields.Read("width", w);
  fields.Read("height", h);
  width_ = std::max(kMinSize, w);
  height_ = std::max(kMinSize, h);
  float a = color_.a;
  // Read after the colour, so a separate alpha wins over the one inside it.
  if (fields.Read("alpha", a)) color_.a = std::clamp(a, 0.0f, 1.0f);
  fields.ReadEnum("pivot", kPivotNames, pivot_);
  fields.ReadEnum("keepAspectRatio", kAspectRatioSourceNames, keepAspectRatio_);
  aspectRatio_ = static_cast<float>(width_) / static_cast<float>(height_);
  fields.Read("aspectRatio", aspectRatio_);
  // Written as a negation so that NaN is caught along with zero and negative ratios.
  if (!(aspectRatio_ > 0.0f)) aspectRatio_ = 1.0f;
  fields.Read("shader", shader_);
  fields.Read("autoResizeBoxCollider", autoResizeBoxCollider);
  fields.Read("autoResizeAverageArea", autoResizeAverageArea);
  bool gray = false;
  // Comes after the shader field because a change of greyness overwrites the name just read.
  if (fields.Read("isGray", gray)) setIsGray(gray);
  MarkAsChanged();
}

// Takes a new number each time, so a widget that is disabled and enabled again moves behind others
// of equal depth.
void UIWidget::OnEnable() {
  enableOrder_ = widgets().nextOrder++;
  widgets().enabled.push_back(handle<UIWidget>());
  MarkAsChanged();
}

void UIWidget::OnDisable() {
  auto& list = widgets().enabled;
  // Also sweeps out handles whose widgets are gone, and keeps the remaining ones in enabling
  // order.
  list.erase(std::remove_if(list.begin(), list.end(),
                            [this](const Handle<UIWidget>& h) { return !h.alive() || h.get() == this; }),
             list.end());
  drawCall_.reset();
}

std::vector<UIWidget*> UIWidget::list() {
  std::vector<UIWidget*> out;
  ListInto(out);
  return out;
}

void UIWidget::ListInto(std::vector<UIWidget*>& out) {
  out.clear();
  out.reserve(widgets().enabled.size());
  for (const auto& widget : widgets().enabled) {
    if (widget.alive()) out.push_back(widget.get());
  }
}

}  // namespace kelvo::gui
