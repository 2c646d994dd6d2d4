#pragma once
// RendererComponent: a scene component that draws geometry of its object
// with one material per part (sub-mesh). The base of LineRenderer,
// MeshRenderer, the skeleton renderer and the particle renderer.
//
// Materials: `sharedMaterials` are shared with every user (an atlas page, a
// template's material); `material()` / `materials()` make this renderer's
// private copies on first use ("<name> (Instance)", not saved) and draw with
// them from then on. A property block adds parameters for this renderer
// alone on top of whichever material it draws with.
//
// Each frame, after the widget panels have handed out this frame's render
// queues, every enabled renderer on an active object is told, once per
// camera whose culling mask shows its layer, that it is about to be drawn:
// SendMessage(object, "OnWillRenderObject") with Camera::current() set to
// that camera. When every renderer has had its notices, each submits one
// draw command per part with the render queue its material has then, so a
// component that moves a queue in a notice moves the drawing in the same
// frame.
//
// Main thread.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/color.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"
#include "engine/render/draw_list.h"
#include "engine/render/material.h"

namespace kelvo {

class RendererComponent : public Behaviour {
 public:
  const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return sharedMaterials_; }
  void setSharedMaterials(std::vector<std::shared_ptr<Material>> materials);
  std::shared_ptr<Material> sharedMaterial() const;
  void setSharedMaterial(std::shared_ptr<Material> material);
  // This renderer's private copies, made on first use.
  std::shared_ptr<Material> material();
  const std::vector<std::shared_ptr<Material>>& materials();
  // What the renderer draws with now (the copies once made, else shared).
  const std::vector<std::shared_ptr<Material>>& drawingMaterials() const;
  bool hasPrivateMaterials() const { return !privateMaterials_.empty(); }

  void SetPropertyBlock(const MaterialPropertyBlock& block) { block_ = block; }
  void GetPropertyBlock(MaterialPropertyBlock& block) const { block = block_; }
  const MaterialPropertyBlock& propertyBlock() const { return block_; }

  // Every enabled renderer on an active object.
  static std::vector<RendererComponent*> list();
  // Hooks the notices and submission into the renderer (idempotent; also
  // done by the first renderer enabled).
  static void Install();

  void ReadFields(const Fields& fields) override;

 protected:
  RendererComponent() = default;
  RendererComponent(const RendererComponent& other);
  void OnEnable() override;
  void OnDisable() override;
  // Appends world-space quads (4 vertices each, bottom-left, top-left,
  // top-right, bottom-right) of part `part` (0-based, one per material).
  virtual void BuildGeometry(int part, std::vector<Vertex>& out) = 0;
  // How many parts there are (default: one per drawing material).
  virtual int partCount() const { return static_cast<int>(drawingMaterials().size()); }
  // The material of a part (default: drawingMaterials()[part]).
  virtual std::shared_ptr<Material> partMaterial(int part) const;

 private:
  friend struct RendererComponents;
  void SubmitParts();

  std::vector<std::shared_ptr<Material>> sharedMaterials_;
  std::vector<std::shared_ptr<Material>> privateMaterials_;
  MaterialPropertyBlock block_;
  std::uint64_t enableOrder_ = 0;
  std::vector<Vertex> geometry_;        // kept between frames
  std::vector<std::string> partNames_;  // "<object> #<part>", made when the name changes
  std::string namedAfter_;
};

// A material field of a template: an inline material {"shader", "texture":
// {"asset": path}, "renderQueue", "name", "floats": {name: value}}, or
// {"ref": id} of an object whose renderer's shared material is meant. Null
// when absent (a warning when unusable).
std::shared_ptr<Material> ReadMaterialField(const Fields& fields, std::string_view key);

// Turns the clip parameters of a skeleton program ("Hidden/Unlit/Skeleton n")
// into the draw command's clip rectangle: level i with range (rx, ry, sx, sy)
// and offset (ox, oy) keeps the world points p where |(p + o) * s + r| <= 1
// on both axes; the levels' rectangles meet; the softness of each edge is
// 1 / (s * sharpness) (args.xy). Parameters come from the block first, then
// the material. Other programs leave the command unclipped.
void ApplyProgramClip(const Material& material, const MaterialPropertyBlock& block, DrawCommand& command);

// A line through world points (or local ones with useWorldSpace off),
// `startWidth` to `endWidth` wide, coloured from `startColor` to `endColor`.
// Each segment is one quad across the line.
class LineRenderer : public RendererComponent {
 public:
  LineRenderer() = default;
  LineRenderer(const LineRenderer&) = default;
  std::unique_ptr<Component> Clone() const override { return std::make_unique<LineRenderer>(*this); }

  int positionCount() const { return static_cast<int>(positions_.size()); }
  // Grows with points at the origin or drops the last points.
  void setPositionCount(int count);
  void SetPosition(int index, const Vector3& position);
  Vector3 GetPosition(int index) const;
  void SetPositions(const std::vector<Vector3>& positions) { positions_ = positions; }
  float startWidth = 1.0f;
  float endWidth = 1.0f;
  Color startColor = Color::white();
  Color endColor = Color::white();
  bool useWorldSpace = true;

  void ReadFields(const Fields& fields) override;

 protected:
  void BuildGeometry(int part, std::vector<Vertex>& out) override;
  int partCount() const override { return 1; }
  std::shared_ptr<Material> partMaterial(int part) const override;

 private:
  std::vector<Vector3> positions_;
};

// Quads in local space, drawn through the object's transform.
struct Mesh {
  std::vector<Vector3> vertices;  // 4 per quad
  std::vector<Vector2> uv;
  std::vector<Color> colors;  // empty: white
};

class MeshRenderer : public RendererComponent {
 public:
  MeshRenderer() = default;
  MeshRenderer(const MeshRenderer&) = default;
  std::unique_ptr<Component> Clone() const override { return std::make_unique<MeshRenderer>(*this); }

  std::shared_ptr<Mesh> mesh;

 protected:
  void BuildGeometry(int part, std::vector<Vertex>& out) override;
};

}  // namespace kelvo
