/*
 * Turns the enabled widgets into render commands once per frame. UpdateAll hands each widget to
 * its nearest enabled panel, then takes the panels in drawing order: it reports clip movement,
 * batches the widgets into draw calls and numbers their render queues. One queue counter runs
 * through the panels, so their order decides the numbers. Submission is a separate last pass that
 * copies the finished batches into the renderer's command slots. The panels share a list that
 * OnEnable and OnDisable maintain and the per-frame walk reads.
 */
#include "toolkit/UIPanel.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "engine/core/fields.h"
#include "engine/core/transform.h"
#include "engine/log/json_excerpt.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "toolkit/UIWidget.h"

namespace kelvo::gui {
namespace {

// Holds handles, not pointers, so an entry whose panel is gone can be recognised with alive().
// nextOrder only counts up, which makes each enable order unique and lets it settle equal depths.
struct PanelList {
  std::vector<Handle<UIPanel>> enabled;
  std::uint64_t nextOrder = 1;
  bool installed = false;
};

PanelList& panels() {
  static PanelList list;
  return list;
}

// A widget or call with an onRender callback stays in a batch of its own, because the callback
// receives the material of the whole call. Textures match by identity, not by content.
bool SameBatch(const UIDrawCall& call, const UIWidget& widget, const std::shared_ptr<Texture2D>& texture,
               const std::string& shader) {
  return !call.onRender() && !widget.onRender && call.mainTexture() == texture && call.shader() == shader;
}

}  // namespace

// Copies the settings only. Draw calls, the pool, the remembered clip place and the onClipMove
// listeners start empty, and the copy gets its own enable order in OnEnable.
UIPanel::UIPanel(const UIPanel& other)
    : UIRect(other),
      alpha_(other.alpha_),
      depth_(other.depth_),
      renderQueue_(other.renderQueue_),
      startingRenderQueue_(other.startingRenderQueue_),
      clipping_(other.clipping_),
      baseClipRegion_(other.baseClipRegion_),
      clipOffset_(other.clipOffset_),
      clipSoftness_(other.clipSoftness_) {}

void UIPanel::setAlpha(float value) { alpha_ = std::clamp(value, 0.0f, 1.0f); }

void UIPanel::setBaseClipRegion(const Vector4& region) {
  baseClipRegion_ = region;
  CheckClipMoved();
}

void UIPanel::setClipOffset(const Vector2& offset) {
  clipOffset_ = offset;
  CheckClipMoved();
}

Vector4 UIPanel::finalClipRegion() const {
  return {baseClipRegion_.x + clipOffset_.x, baseClipRegion_.y + clipOffset_.y, baseClipRegion_.z, baseClipRegion_.w};
}

// With a region the corners are centre plus or minus half the size: centre (0, 0) and size 300 x
// 200 give x from -150 to 150 and y from -100 to 100.
std::array<Vector3, 4> UIPanel::localCorners() const {
  if (hasRegion()) {
    const Vector4 r = finalClipRegion();
    const float x0 = r.x - r.z / 2, x1 = r.x + r.z / 2, y0 = r.y - r.w / 2, y1 = r.y + r.w / 2;
    return {Vector3(x0, y0, 0), Vector3(x0, y1, 0), Vector3(x1, y1, 0), Vector3(x1, y0, 0)};
  }
  // What the first camera that draws this layer shows, in local space.
  for (Camera* camera : Camera::allCameras()) {
    if (!LayerMask::Contains(camera->cullingMask(), gameObject()->layer())) continue;
    const std::array<Vector3, 4> viewport{Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(1, 1, 0), Vector3(1, 0, 0)};
    std::array<Vector3, 4> corners{};
    for (int i = 0; i < 4; ++i) {
      corners[i] = transform()->InverseTransformPoint(camera->ViewportToWorldPoint(viewport[i]));
      // Flattened onto the panel's own plane, since the camera's viewport points may lie at
      // another depth.
      corners[i].z = 0;
    }
    return corners;
  }
  return {};
}

Rect UIPanel::worldClipRect() const {
  const std::array<Vector3, 4> corners = worldCorners();
  // Takes the extremes of all four corners instead of trusting their order, since a negative scale
  // swaps left with right or top with bottom.
  float x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
  for (const Vector3& c : corners) {
    x0 = std::min(x0, c.x);
    x1 = std::max(x1, c.x);
    y0 = std::min(y0, c.y);
    y1 = std::max(y1, c.y);
  }
  return Rect::MinMaxRect(x0, y0, x1, y1);
}

bool UIPanel::IsVisible(const Vector3& worldPoint) const {
  if (!hasClipping()) return true;
  const Rect clip = worldClipRect();
  return worldPoint.x >= clip.xMin() && worldPoint.x <= clip.xMax() && worldPoint.y >= clip.yMin() &&
         worldPoint.y <= clip.yMax();
}

// Compares bounding boxes with strict signs, so a widget that merely touches the edge is culled:
// with a clip from 0 to 100, one spanning 100 to 120 is out, while the point test above still
// accepts x = 100.
bool UIPanel::IsVisible(const UIWidget& widget) const {
  if (!hasClipping()) return true;
  const Rect clip = worldClipRect();
  const std::array<Vector3, 4> corners = widget.worldCorners();
  float x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
  for (const Vector3& c : corners) {
    x0 = std::min(x0, c.x);
    x1 = std::max(x1, c.x);
    y0 = std::min(y0, c.y);
    y1 = std::max(y1, c.y);
  }
  return x1 > clip.xMin() && x0 < clip.xMax() && y1 > clip.yMin() && y0 < clip.yMax();
}

// The first call after enabling only records the place; later calls compare with it. Both values
// are needed: moving the panel by +10 and its offset by -10 leaves the world rectangle unchanged,
// yet the region has moved over the content. The new state is stored before the event, so a
// listener that sets the offset again is compared with the current place. Setters may run before
// the panel has an object, hence the null check.
void UIPanel::CheckClipMoved() {
  if (!hasRegion() || gameObject() == nullptr) return;
  const Rect place = worldClipRect();
  const Vector4 region = finalClipRegion();
  const bool moved = clipPlaceKnown_ && (!(place == lastClipPlace_) || !(region == lastClipRegion_));
  lastClipPlace_ = place;
  lastClipRegion_ = region;
  clipPlaceKnown_ = true;
  if (moved) onClipMove(*this);
}

// The search starts at the transform itself and passes over disabled panels, so their widgets fall
// to the next enabled panel above. A null transform gives null.
UIPanel* UIPanel::Find(const Transform* transform) {
  for (const Transform* t = transform; t != nullptr; t = t->parent()) {
    for (const auto& component : t->gameObject()->components()) {
      auto* panel = dynamic_cast<UIPanel*>(component.get());
      if (panel != nullptr && panel->isActiveAndEnabled()) return panel;
    }
  }
  return nullptr;
}

std::vector<UIPanel*> UIPanel::list() {
  std::vector<UIPanel*> out;
  ListInto(out);
  return out;
}

void UIPanel::ListInto(std::vector<UIPanel*>& out) {
  out.clear();
  for (const auto& panel : panels().enabled) {
    if (panel.alive() && panel->isActiveAndEnabled()) out.push_back(panel.get());
  }
  // The enable order is unique, so a plain sort gives the stable order without a scratch buffer.
  std::sort(out.begin(), out.end(), [](const UIPanel* a, const UIPanel* b) {
    if (a->depth_ != b->depth_) return a->depth_ < b->depth_;
    return a->enableOrder_ < b->enableOrder_;
  });
}

// Each enabling takes a fresh order, so a panel switched off and on again draws after others of
// the same depth. Forgetting the clip place keeps movement made while disabled from raising
// onClipMove.
void UIPanel::OnEnable() {
  enableOrder_ = panels().nextOrder++;
  panels().enabled.push_back(handle<UIPanel>());
  clipPlaceKnown_ = false;
}

// Drops this panel and sweeps out dead handles on the way. The pool is kept, so its batches can be
// reused after the next enabling.
void UIPanel::OnDisable() {
  auto& list = panels().enabled;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [this](const Handle<UIPanel>& h) { return !h.alive() || h.get() == this; }),
             list.end());
  drawCalls_.clear();
}

void UIPanel::BuildDrawCalls(std::vector<UIWidget*>& widgets) {
  // Must come before the first callAt: each entry here is a second owner of a pooled batch, and
  // with it in place use_count() would exceed 1 and the batch would be replaced instead of reused.
  drawCalls_.clear();
  // The batch at `index`: last frame's, emptied but with its room, unless
  // someone else still holds it.
  const auto callAt = [this](std::size_t index) -> std::shared_ptr<UIDrawCall>& {
    if (index == callPool_.size()) callPool_.push_back(nullptr);
    std::shared_ptr<UIDrawCall>& call = callPool_[index];
    if (!call || call.use_count() > 1) {
      call = std::make_shared<UIDrawCall>();
    } else {
      call->widgets_.clear();
      call->vertices_.clear();
    }
    return call;
  };
  std::sort(widgets.begin(), widgets.end(), [](const UIWidget* a, const UIWidget* b) {  // enable orders are unique
    if (a->depth() != b->depth()) return a->depth() < b->depth();
    return a->enableOrder() < b->enableOrder();
  });
  const bool clipped = hasClipping();
  for (UIWidget* widget : widgets) {
    // Cleared ahead of the skips below, so a widget that is not drawn this frame does not keep
    // pointing at an earlier batch.
    widget->drawCall_.reset();
    const float alpha = widget->finalAlpha();
    if (alpha <= 0.001f) continue;
    // Culled before UpdateGeometry, which spares the geometry work for widgets outside the region.
    if (clipped && !IsVisible(*widget)) continue;
    const UIGeometry& geometry = widget->UpdateGeometry();
    if (!geometry.hasVertices()) continue;
    const std::shared_ptr<Texture2D> texture = widget->mainTexture();
    const std::string& shader = widget->shader();
    // Only the latest batch is tried, because joining an earlier one would break the depth order.
    // Textures A, A, B, A in depth order therefore make three draw calls.
    if (drawCalls_.empty() || !SameBatch(*drawCalls_.back(), *widget, texture, shader)) {
      const std::size_t index = drawCalls_.size();
      // The reference points into callPool_ and would dangle if a later callAt grew the pool, so
      // it is used only until the push_back below copies the pointer.
      std::shared_ptr<UIDrawCall>& call = callAt(index);
      if (call->material_.shader() != shader) call->material_.setShader(shader);
      call->material_.setMainTexture(texture);
      call->panel_ = handle<UIPanel>();
      call->onRender_ = widget->onRender;
      // The text is rebuilt only when the index or the object's name no longer fits, which avoids
      // making a string per batch each frame. The third batch of an object "HUD" is "HUD #2".
      if (call->nameIndex_ != static_cast<int>(index) ||
          call->name_.compare(0, gameObject()->name().size(), gameObject()->name()) != 0) {
        call->name_ = gameObject()->name() + " #" + std::to_string(index);
        call->nameIndex_ = static_cast<int>(index);
      }
      drawCalls_.push_back(call);
    }
    UIDrawCall& call = *drawCalls_.back();
    call.widgets_.push_back(widget->handle<UIWidget>());
    widget->drawCall_ = drawCalls_.back();
    const Matrix4x4 toWorld = widget->transform()->localToWorldMatrix();
    // The shortest list counts, cut down to whole quads of four: 10 positions, 9 uvs and 7 colours
    // give 4 vertices.
    const std::size_t count = std::min({geometry.verts.size(), geometry.uvs.size(), geometry.cols.size()}) / 4 * 4;
    for (std::size_t i = 0; i < count; ++i) {
      // Alpha is applied to a copy, so the widget's geometry keeps its unfaded colours. Positions
      // go to world space, which lets widgets with different transforms share a batch.
      Color color = geometry.cols[i];
      color.a *= alpha;
      call.vertices_.push_back(Vertex{toWorld.MultiplyPoint3x4(geometry.verts[i]), geometry.uvs[i], color});
    }
  }
}

// With nextQueue at 3000, an automatic panel of two calls gets 3000 and 3001. A StartAt panel at
// 3010 with three calls then takes 3010 to 3012 and leaves 3013. The max keeps a panel with a low
// start from pulling the counter back, and one without calls leaves it alone.
void UIPanel::AssignQueues(int& nextQueue) {
  const int count = static_cast<int>(drawCalls_.size());
  switch (renderQueue_) {
    case RenderQueue::Automatic:
      // In this mode a start set by script or template is overwritten every frame.
      startingRenderQueue_ = nextQueue;
      for (int i = 0; i < count; ++i) drawCalls_[i]->renderQueue_ = nextQueue + i;
      nextQueue += count;
      break;
    case RenderQueue::StartAt:
      for (int i = 0; i < count; ++i) drawCalls_[i]->renderQueue_ = startingRenderQueue_ + i;
      if (count > 0) nextQueue = std::max(nextQueue, startingRenderQueue_ + count);
      break;
    case RenderQueue::Explicit:
      for (int i = 0; i < count; ++i) drawCalls_[i]->renderQueue_ = startingRenderQueue_;
      if (count > 0) nextQueue = std::max(nextQueue, startingRenderQueue_ + 1);
      break;
  }
  for (auto& call : drawCalls_) {
    call->material_.setRenderQueue(call->renderQueue_);
    for (const Handle<UIWidget>& widget : call->widgets_) {
      UIWidget* w = widget.get();
      // Widgets are told only when their queue changes, and the new number is stored first so that
      // the callback can already read it.
      if (w == nullptr || w->renderQueue_ == call->renderQueue_) continue;
      w->renderQueue_ = call->renderQueue_;
      w->onRenderQueueChanged(call->renderQueue_);
    }
  }
}

void UIPanel::Submit() const {
  // A clipping panel inside another one draws only where both let it.
  bool clipped = hasClipping();
  Rect clip = clipped ? worldClipRect() : Rect();
  for (const Transform* t = transform()->parent(); t != nullptr; t = t->parent()) {
    for (const auto& component : t->gameObject()->components()) {
      const auto* outer = dynamic_cast<const UIPanel*>(component.get());
      if (outer == nullptr || !outer->isActiveAndEnabled() || !outer->hasClipping()) continue;
      const Rect outerClip = outer->worldClipRect();
      if (!clipped) {
        clip = outerClip;
        clipped = true;
      } else {
        const float x0 = std::max(clip.xMin(), outerClip.xMin()), x1 = std::min(clip.xMax(), outerClip.xMax());
        const float y0 = std::max(clip.yMin(), outerClip.yMin()), y1 = std::min(clip.yMax(), outerClip.yMax());
        // Regions that do not meet collapse to an empty rectangle instead of an inverted one: 0 to
        // 100 with 150 to 200 gives 150 to 150.
        clip = Rect::MinMaxRect(x0, y0, std::max(x0, x1), std::max(y0, y1));
      }
    }
  }
  const Vector3 scale = transform()->lossyScale();
  for (const auto& call : drawCalls_) {
    // Runs before the material is copied into the command, so changes the callback makes to
    // texture, shader, inputs or queue count in this frame.
    if (call->onRender_) call->onRender_(call->material_);
    DrawCommand& command = Renderer::NextCommand();  // a slot with the room of an earlier frame
    command.vertices.assign(call->vertices_.begin(), call->vertices_.end());
    command.texture = call->material_.mainTexture();
    command.shader.assign(call->material_.shader());
    if (!call->material_.inputs().empty())
      command.properties = std::make_shared<const MaterialProperties>(call->material_.inputs());
    command.renderQueue = call->material_.renderQueue();
    command.layer = gameObject()->layer();
    command.clipped = clipped;
    command.clip = clip;
    // Softness is set in local pixels and scaled to world units like the clip: 4 at a scale of 0.5
    // becomes 2.
    command.softness = Vector2(clipSoftness_.x * scale.x, clipSoftness_.y * scale.y);
    command.name.assign(call->name_);
    command.sourceId = GetInstanceID();
  }
}

void UIPanel::UpdateAll() {
  // Lists kept from frame to frame: a steady screen's frame allocates nothing here.
  static std::vector<UIPanel*> ordered;
  static std::vector<UIWidget*> widgets;
  ListInto(ordered);
  for (UIPanel* panel : ordered) panel->frameWidgets_.clear();
  UIWidget::ListInto(widgets);
  for (UIWidget* widget : widgets) {
    if (!widget->isActiveAndEnabled()) continue;
    // A widget with no enabled panel on its object or above is left out of the frame.
    if (UIPanel* owner = Find(widget->transform())) owner->frameWidgets_.push_back(widget);
  }
  int nextQueue = render_queue::kTransparent;
  for (UIPanel* panel : ordered) {
    // Comes before the build, so widgets that a listener moves are drawn at their new place in
    // this frame.
    panel->CheckClipMoved();
    panel->BuildDrawCalls(panel->frameWidgets_);
    panel->AssignQueues(nextQueue);
  }
  // Waits until all the onClipMove listeners have run, since a panel also reads the clip
  // rectangles of the panels around it.
  for (UIPanel* panel : ordered) panel->Submit();
}

void UIPanel::InstallRenderer() {
  // A second collector would submit every panel twice, so repeated calls do nothing.
  if (panels().installed) return;
  panels().installed = true;
  Renderer::Install();
  Renderer::collectors().Add([] { UpdateAll(); });
}

void UIPanel::ReadFields(const Fields& fields) {
  fields.Read("alpha", alpha_);
  // Read writes straight into the field, past the clamp in setAlpha.
  alpha_ = std::clamp(alpha_, 0.0f, 1.0f);
  fields.Read("depth", depth_);
  // An integer is looked up as a mode number, and an unknown one leaves the mode unchanged with a
  // warning. Other values go through the names.
  if (const nlohmann::json* value = fields.Get("renderQueue"); value != nullptr && value->is_number_integer()) {
    if (const std::optional<RenderQueue> mode = kRenderQueueNames.FromNumber(value->get<long long>()))
      renderQueue_ = *mode;
    else
      Log::Warning(fields.where() + ": unknown renderQueue " + JsonExcerpt(*value));
  } else {
    fields.ReadEnum("renderQueue", kRenderQueueNames, renderQueue_);
  }
  fields.Read("startingRenderQueue", startingRenderQueue_);
  fields.ReadEnum("clipping", kClippingNames, clipping_);
  if (const nlohmann::json* region = fields.Get("baseClipRegion")) {
    // The array is taken whole or not at all, so a malformed one leaves the former region intact.
    if (region->is_array() && region->size() == 4 &&
        std::all_of(region->begin(), region->end(), [](const nlohmann::json& v) { return v.is_number(); })) {
      baseClipRegion_ = {(*region)[0].get<float>(), (*region)[1].get<float>(), (*region)[2].get<float>(),
                         (*region)[3].get<float>()};
    } else {
      Log::Warning(fields.where() + ": baseClipRegion needs [x, y, width, height]");
    }
  }
  fields.Read("clipOffset", clipOffset_);
  fields.Read("clipSoftness", clipSoftness_);
}

}  // namespace kelvo::gui
