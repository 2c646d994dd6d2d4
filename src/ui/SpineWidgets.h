#pragma once
// Skeletal animations inside the widget toolkit's screens.
// * SpineAnimList: plays a fixed list of animations on the object's
//   skeleton when it first becomes active (entry 0 set on track 0, the
//   others queued with their own loop flags and delays). An empty list is
//   refused with an error line.
// * SpineWidget: a widget that gives the skeleton a place in its panel's
//   draw order. It reports a private copy ("[temp]" + name, not saved) of
//   the skeleton's atlas material as its own and contributes a quad with no
//   area, so its panel hands it a draw call and a render queue; before the
//   skeleton is drawn every copy (or, without private copies, every atlas
//   material) takes that queue. Its alpha is the skeleton's alpha.
// * SkeletonRendererNguiClip: clips the skeleton by the clipping panels
//   around it: its copies draw with "Hidden/Unlit/Skeleton n" (n = the
//   clipping levels, at most 2) and get the clip parameters of each level
//   every frame. The clip size factor is the panel's actual world scale (the
//   UI root's scale for panels below it), so skeletons clip exactly where
//   the panel's widgets do at every screen size.
// The two share their private copies when both sit on one object.
// Main thread.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/skeleton_animation.h"
#include "engine/core/component.h"
#include "engine/math/vector2.h"
#include "engine/math/vector4.h"
#include "engine/render/material.h"
#include "toolkit/UIWidget.h"

struct SpineAnimEntry {
  std::string name;
  float delay = 0;
  bool loop = false;
};

class SpineAnimList : public kelvo::Cloneable<SpineAnimList> {
 public:
  std::vector<SpineAnimEntry> list;
  void ReadFields(const kelvo::Fields& fields) override;

 protected:
  void Start() override;

 private:
  bool played_ = false;
};

// Source atlas material -> its private copy.
using SkeletonMaterialCopies =
    std::vector<std::pair<std::shared_ptr<kelvo::Material>, std::shared_ptr<kelvo::Material>>>;

class SpineWidget : public kelvo::gui::UIWidget {
 public:
  SpineWidget() = default;
  SpineWidget(const SpineWidget& other) : UIWidget(other), isTempMat(other.isTempMat) {}
  std::unique_ptr<Component> Clone() const override { return std::make_unique<SpineWidget>(*this); }

  std::shared_ptr<kelvo::Material> material() const override { return useDcMat ? useDcMat : oriMat; }
  std::shared_ptr<kelvo::Texture2D> mainTexture() const override;
  void setAlpha(float value) override;

  bool IsTempMat() const { return isTempMat; }
  void setIsTempMat(bool value);
  void SetCustomMaterialOverrides();
  void RemoveCustomMaterialOverrides();
  void OnFill(kelvo::gui::UIGeometry& geometry) override;
  // Before the skeleton is drawn: its materials take the draw call's queue.
  void OnWillRenderObject();

  kelvo::Handle<kelvo::SkeletonRenderer> _skeletonRenderer;
  SkeletonMaterialCopies _customMaterials;
  std::shared_ptr<kelvo::Material> useDcMat;
  std::shared_ptr<kelvo::Material> oriMat;
  bool isTempMat = true;

  void ReadFields(const kelvo::Fields& fields) override;

 protected:
  void OnEnable() override;
};

class SkeletonRendererNguiClip : public kelvo::Cloneable<SkeletonRendererNguiClip> {
 public:
  bool IsClip() const { return isClip; }
  void setIsClip(bool value);
  void SetCustomMaterialOverrides();
  void RemoveCustomMaterialOverrides();
  // Level `index` (0..2) of every copy: offset = (offset.x, offset.y, 0, 0),
  // range = (-x / hw, -y / hh, 1 / hw, 1 / hh), args = (sharpness.x,
  // sharpness.y, sin(-angle), cos(-angle)); sharpness is 1000 per axis, or
  // half size / softness where the softness is above 0.
  void SetClipping(int index, const kelvo::Vector2& offset, const kelvo::Vector2& centre, float halfWidth,
                   float halfHeight, const kelvo::Vector2& softness, float angle);

  kelvo::Handle<kelvo::SkeletonRenderer> _skeletonRenderer;
  SkeletonMaterialCopies _customMaterials;
  bool isClip = true;
  // How many clipping levels were set in the last frame.
  int clipLevels() const { return clipLevels_; }

  static int ClipRangeId(int level);
  static int ClipArgsId(int level);
  static int ClipOffsetId(int level);

  void ReadFields(const kelvo::Fields& fields) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

 private:
  int clipLevels_ = 0;
};

// Makes the private copies of every atlas material of the renderer's
// skeleton data ("[temp]" + name, not saved), or reuses those of a
// SpineWidget / SkeletonRendererNguiClip already on the object.
SkeletonMaterialCopies MakeSkeletonMaterialCopies(kelvo::SkeletonRenderer& renderer);

void RegisterSpineWidgets();
