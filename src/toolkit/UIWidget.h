#pragma once
// UIWidget: a rectangle of the user interface in design pixels, with a
// colour, a depth inside its panel, a size and a pivot. The plain widget
// draws nothing (a container or a hit area); sprites, labels and textures
// override OnFill. Widgets are drawn by the nearest enabled UIPanel on their
// object or above it, sorted by depth (equal depths in the order they were
// enabled) and batched into draw calls.
//
// Geometry is made in local space and kept until something that changes it
// changes (MarkAsChanged); moving a widget needs no refill. Main thread.

#include <functional>
#include <memory>
#include <string>

#include "engine/core/enum_names.h"
#include "engine/delegate/multicast.h"
#include "engine/math/color.h"
#include "engine/math/vector2.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"
#include "toolkit/UIGeometry.h"
#include "toolkit/UIRect.h"

namespace kelvo::gui {

class UIPanel;
class UIDrawCall;

class UIWidget : public UIRect {
 public:
  enum class Pivot { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };
  enum class AspectRatioSource { Free, BasedOnWidth, BasedOnHeight };
  // The names templates and scripts use.
  static constexpr auto kPivotNames = DescribeEnum<Pivot>({{"TopLeft", Pivot::TopLeft},
                                                           {"Top", Pivot::Top},
                                                           {"TopRight", Pivot::TopRight},
                                                           {"Left", Pivot::Left},
                                                           {"Center", Pivot::Center},
                                                           {"Right", Pivot::Right},
                                                           {"BottomLeft", Pivot::BottomLeft},
                                                           {"Bottom", Pivot::Bottom},
                                                           {"BottomRight", Pivot::BottomRight}});
  static constexpr auto kAspectRatioSourceNames =
      DescribeEnum<AspectRatioSource>({{"Free", AspectRatioSource::Free},
                                       {"BasedOnWidth", AspectRatioSource::BasedOnWidth},
                                       {"BasedOnHeight", AspectRatioSource::BasedOnHeight}});

  UIWidget() = default;
  UIWidget(const UIWidget& other);
  std::unique_ptr<Component> Clone() const override { return std::make_unique<UIWidget>(*this); }

  // Colour; its alpha is this widget's own alpha.
  const Color& color() const { return color_; }
  void setColor(const Color& color);
  float alpha() const override { return color_.a; }
  void setAlpha(float value) override;
  // A panel on the widget's own object counts as its parent.
  float finalAlpha() const override;

  int depth() const { return depth_; }
  void setDepth(int depth);

  // Size in design pixels; at least 2 each way. With a kept aspect ratio
  // the other side follows.
  int width() const { return width_; }
  int height() const { return height_; }
  void setWidth(int width);
  void setHeight(int height);
  void SetDimensions(int width, int height);
  Vector2 localSize() const { return {static_cast<float>(width_), static_cast<float>(height_)}; }
  AspectRatioSource keepAspectRatio() const { return keepAspectRatio_; }
  void setKeepAspectRatio(AspectRatioSource source);
  float aspectRatio() const { return aspectRatio_; }

  Pivot pivot() const { return pivot_; }
  void setPivot(Pivot pivot);
  // The pivot as a fraction of the size: (0,0) bottom-left, (1,1) top-right.
  Vector2 pivotOffset() const { return PivotOffsetOf(pivot_); }
  static Vector2 PivotOffsetOf(Pivot pivot);
  // The rectangle the geometry fills: (left, bottom, right, top) locally.
  virtual Vector4 drawingDimensions() const;
  std::array<Vector3, 4> localCorners() const override;

  // Drawing. The material and texture decide batching: neighbours in depth
  // order with the same texture and shader share a draw call.
  virtual std::shared_ptr<Material> material() const { return material_; }
  void setMaterial(std::shared_ptr<Material> material);
  virtual std::shared_ptr<Texture2D> mainTexture() const;
  // The drawing program: an explicit one, else the material's, else
  // "Unlit/Transparent Colored".
  // The shader name (a reference to the widget's or its material's own text).
  const std::string& shader() const;
  void setShader(std::string shader);
  // Grey drawing: switches the shader between "Unlit/Transparent Grayed"
  // and "Unlit/Transparent Colored" when the value changes.
  bool isGray() const { return isGray_; }
  void setIsGray(bool gray);

  // Visible: drawn with a final alpha above 0.001 and inside its panel's
  // clip region.
  bool isVisible() const;
  UIPanel* panel() const;
  // The draw call that drew this widget in the last frame, or null.
  UIDrawCall* drawCall() const;

  // Fill hooks. OnFill makes the geometry (local space, colours without the
  // inherited alpha); onPostFill may change it afterwards.
  virtual void OnFill(UIGeometry& geometry) {}
  Multicast<UIWidget&, UIGeometry&> onPostFill;
  // Called with the draw call's material just before it is drawn; a widget
  // with a render callback gets a draw call of its own.
  std::function<void(Material&)> onRender;
  // When set, the event camera's hit test passes through this widget's
  // object at world points where it answers false (a hole in an overlay).
  std::function<bool(const Vector3& world)> hitTest;
  // Raised with the render queue of the draw call that draws this widget
  // whenever that queue changes (effects that draw beside the widget follow it).
  Multicast<int> onRenderQueueChanged;
  int renderQueue() const { return renderQueue_; }
  // Raised when the size or pivot change.
  Multicast<UIWidget&> onChange;
  // Keeps the spreading area of a table on the same object equal to this
  // widget's size (ResizeTableAverageArea on every size or pivot change).
  bool autoResizeAverageArea = false;
  void ResizeTableAverageArea();

  // Keeps a BoxCollider on the same object the size of the widget.
  bool autoResizeBoxCollider = true;
  void ResizeCollider();

  void MarkAsChanged() { changed_ = true; }
  // Refills the geometry if something changed; returns the geometry.
  const UIGeometry& UpdateGeometry();
  const UIGeometry& geometry() const { return geometry_; }
  // Snaps position and size to whole pixels (sprites and textures: their
  // picture's own size).
  virtual void MakePixelPerfect();

  void ReadFields(const Fields& fields) override;

  // Widgets enabled on active objects, in the order they were enabled.
  static std::vector<UIWidget*> list();
  // The same into `out` (its room kept: the panels' frame step calls it every frame).
  static void ListInto(std::vector<UIWidget*>& out);
  std::uint64_t enableOrder() const { return enableOrder_; }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  // The colour OnFill uses: the widget's colour at full alpha (the alpha is
  // applied with the inherited one when the panel builds its draw calls).
  Color fillColor() const { return Color(color_.r, color_.g, color_.b, 1.0f); }
  void DimensionsChanged();

 private:
  friend class UIPanel;
  Color color_ = Color::white();
  int depth_ = 0;
  int width_ = 100;
  int height_ = 100;
  Pivot pivot_ = Pivot::Center;
  AspectRatioSource keepAspectRatio_ = AspectRatioSource::Free;
  float aspectRatio_ = 1.0f;
  std::shared_ptr<Material> material_;
  std::string shader_;
  bool isGray_ = false;
  UIGeometry geometry_;
  bool changed_ = true;
  std::weak_ptr<UIDrawCall> drawCall_;
  std::uint64_t enableOrder_ = 0;
  int renderQueue_ = -1;
};

// Pivot names as templates write them ("TopLeft", "Center", ...).
bool PivotFromName(const std::string& name, UIWidget::Pivot& out);

}  // namespace kelvo::gui
