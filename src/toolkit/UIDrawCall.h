#pragma once
// UIDrawCall: one batch of a panel: consecutive widgets (in depth order)
// that share a texture and a shader, drawn as one draw command with one
// render queue. Panels rebuild their draw calls every frame; a widget
// remembers the draw call that drew it last (drawCall()). Owned by its panel
// (std::shared_ptr; widgets hold weak references). Main thread.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/render/draw_list.h"
#include "engine/render/material.h"

namespace kelvo::gui {

class UIPanel;
class UIWidget;

class UIDrawCall {
 public:
  int renderQueue() const { return renderQueue_; }
  // The material the batch is drawn with (texture, shader, queue).
  Material& material() { return material_; }
  const Material& material() const { return material_; }
  const std::shared_ptr<Texture2D>& mainTexture() const { return material_.mainTexture(); }
  const std::string& shader() const { return material_.shader(); }
  UIPanel* panel() const { return panel_.get(); }
  const std::vector<Handle<UIWidget>>& widgets() const { return widgets_; }
  int widgetCount() const { return static_cast<int>(widgets_.size()); }
  int vertexCount() const { return static_cast<int>(vertices_.size()); }
  const std::vector<Vertex>& vertices() const { return vertices_; }
  const std::string& name() const { return name_; }
  // The render callback of the widget that owns this draw call, if any.
  const std::function<void(Material&)>& onRender() const { return onRender_; }

 private:
  friend class UIPanel;
  int renderQueue_ = render_queue::kTransparent;
  Material material_;
  Handle<UIPanel> panel_;
  std::vector<Handle<UIWidget>> widgets_;
  std::vector<Vertex> vertices_;
  std::function<void(Material&)> onRender_;
  std::string name_;
  int nameIndex_ = -1;  // the batch index name_ was made for
};

}  // namespace kelvo::gui
