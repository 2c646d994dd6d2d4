#pragma once
// UIPanel: draws the widgets below it (up to the next panel) as draw calls.
// Panels draw in order of depth (equal depths in the order they were
// enabled); inside a panel widgets draw by depth and neighbours that share a
// texture and shader are batched into one draw call.
//
// Render queues, handed out every frame over all panels in drawing order
// from 3000 up:
// * Automatic: the panel's draw calls get the next free queues.
// * StartAt: its draw calls count up from startingRenderQueue; later
//   automatic panels continue above the highest.
// * Explicit: every draw call gets startingRenderQueue.
//
// Clipping (SoftClip): the region is baseClipRegion (centre x, centre y,
// width, height, local design pixels) moved by clipOffset; widgets wholly
// outside it are not drawn and cannot be hit, and the draw commands carry
// the region and clipSoftness. onClipMove is raised when the region moves
// over the content (its offset or local region changes, as when a scroll
// view scrolls) or moves in the world. Main thread.

#include <memory>
#include <vector>

#include "engine/core/enum_names.h"
#include "engine/delegate/multicast.h"
#include "engine/math/rect.h"
#include "toolkit/UIDrawCall.h"
#include "toolkit/UIRect.h"

namespace kelvo::gui {

class UIWidget;

class UIPanel : public UIRect {
 public:
  enum class RenderQueue { Automatic = 0, StartAt = 1, Explicit = 2 };
  enum class Clipping { None, SoftClip, ConstrainButDontClip };
  // The names templates and scripts use (a template may also give the
  // render queue mode as its number).
  static constexpr auto kRenderQueueNames = DescribeEnum<RenderQueue>(
      {{"Automatic", RenderQueue::Automatic}, {"StartAt", RenderQueue::StartAt}, {"Explicit", RenderQueue::Explicit}});
  static constexpr auto kClippingNames =
      DescribeEnum<Clipping>({{"None", Clipping::None},
                              {"SoftClip", Clipping::SoftClip},
                              {"ConstrainButDontClip", Clipping::ConstrainButDontClip}});

  UIPanel() = default;
  UIPanel(const UIPanel& other);
  std::unique_ptr<Component> Clone() const override { return std::make_unique<UIPanel>(*this); }

  float alpha() const override { return alpha_; }
  void setAlpha(float value) override;
  int depth() const { return depth_; }
  void setDepth(int depth) { depth_ = depth; }
  RenderQueue renderQueue() const { return renderQueue_; }
  void setRenderQueue(RenderQueue mode) { renderQueue_ = mode; }
  int startingRenderQueue() const { return startingRenderQueue_; }
  void setStartingRenderQueue(int queue) { startingRenderQueue_ = queue; }

  Clipping clipping() const { return clipping_; }
  void setClipping(Clipping clipping) { clipping_ = clipping; }
  bool hasClipping() const { return clipping_ == Clipping::SoftClip; }
  // Constrained panels (SoftClip and ConstrainButDontClip) have a region.
  bool hasRegion() const { return clipping_ != Clipping::None; }
  const Vector4& baseClipRegion() const { return baseClipRegion_; }
  void setBaseClipRegion(const Vector4& region);
  const Vector2& clipOffset() const { return clipOffset_; }
  void setClipOffset(const Vector2& offset);
  const Vector2& clipSoftness() const { return clipSoftness_; }
  void setClipSoftness(const Vector2& softness) { clipSoftness_ = softness; }
  // The region with the offset applied (centre x, centre y, width, height).
  Vector4 finalClipRegion() const;
  // The region in world space (axis-aligned; panels are not rotated).
  Rect worldClipRect() const;
  Multicast<UIPanel&> onClipMove;

  // Corners of the clip region, or of what the camera shows without one.
  std::array<Vector3, 4> localCorners() const override;
  // Whether a widget of this panel lies at least partly inside the region
  // (always true without clipping).
  bool IsVisible(const UIWidget& widget) const;
  // Whether a world point lies inside the region (true without clipping).
  bool IsVisible(const Vector3& worldPoint) const;

  // The draw calls of the last frame, in drawing order.
  const std::vector<std::shared_ptr<UIDrawCall>>& drawCalls() const { return drawCalls_; }

  // The nearest enabled panel on this transform or above it.
  static UIPanel* Find(const Transform* transform);
  // Enabled panels in drawing order.
  static std::vector<UIPanel*> list();
  // The same into `out`, its room kept.
  static void ListInto(std::vector<UIPanel*>& out);
  // Builds every panel's draw calls and submits them (the renderer's
  // collect step calls it once InstallRenderer ran).
  static void UpdateAll();
  static void InstallRenderer();

  void ReadFields(const Fields& fields) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void BuildDrawCalls(std::vector<UIWidget*>& widgets);
  void AssignQueues(int& nextQueue);
  void Submit() const;
  void CheckClipMoved();

  float alpha_ = 1.0f;
  int depth_ = 0;
  RenderQueue renderQueue_ = RenderQueue::Automatic;
  int startingRenderQueue_ = 3000;
  Clipping clipping_ = Clipping::None;
  Vector4 baseClipRegion_{0, 0, 300, 200};
  Vector2 clipOffset_;
  Vector2 clipSoftness_{4, 4};
  std::vector<std::shared_ptr<UIDrawCall>> drawCalls_;
  // Draw calls by batch index, reused from frame to frame with the room of
  // their vertex and widget lists (one held elsewhere is replaced, not reused).
  std::vector<std::shared_ptr<UIDrawCall>> callPool_;
  std::vector<UIWidget*> frameWidgets_;  // the widgets drawn by this panel in this frame
  std::uint64_t enableOrder_ = 0;
  bool clipPlaceKnown_ = false;
  Rect lastClipPlace_;
  Vector4 lastClipRegion_;
};

}  // namespace kelvo::gui
