#pragma once
// GuideMask: the darkened overlay of a tutorial. It sits above a full-screen
// texture widget (the overlay) that draws with the guide-mask program
// (engine/render/guide_mask.h) and leaves a hole in the shape of one target
// widget: its rectangle, its sprite or its texture. Every time the overlay is
// drawn the component hands the program the matrix from the overlay into the
// target's normalised rectangle and the mask picture. Presses pass through
// the overlay only inside the hole, so only the target can be pressed.
// Following a moving target is optional (for a while, or until ResetMask).
//
// Our toolkit makes a fresh draw-call material every frame, so the values
// are written on every draw; while the hole does not follow they are the
// stored ones (m_MaskAreaMatrix), recomputed only when ShowMask asks for it,
// following runs or the app regains focus. Main thread only.

#include "engine/core/component.h"
#include "engine/core/enum_names.h"
#include "engine/math/matrix4x4.h"
#include "engine/math/vector3.h"
#include "engine/render/material.h"

namespace kelvo::gui {
class UIPanel;
class UITexture;
class UIWidget;
}  // namespace kelvo::gui

enum class MaskType : int { UIWidget = 0, UISprite = 1, UITexture = 2 };
// The names scripts use.
inline constexpr auto kMaskTypeNames = kelvo::DescribeEnum<MaskType>(
    {{"UIWidget", MaskType::UIWidget}, {"UISprite", MaskType::UISprite}, {"UITexture", MaskType::UITexture}});

class GuideMask : public kelvo::Cloneable<GuideMask> {
 public:
  GuideMask() = default;
  GuideMask(const GuideMask& other) : Cloneable<GuideMask>(other) {}

  void ShowMask(float atten, kelvo::gui::UIWidget* target, MaskType maskType, float alpha, float followTargetDuration,
                float scale, const kelvo::Vector3& offset);
  void ResetMask();
  // The per-draw refresh: writes every value of the hole into `material`.
  void ShowMask(kelvo::Material& material, float atten, MaskType maskType, kelvo::gui::UIWidget* target);

  // Whether a world point lies inside the hole's rectangle (presses there
  // reach what is below the overlay).
  bool InsideHole(const kelvo::Vector3& world) const;

  const kelvo::Matrix4x4& maskAreaMatrix() const { return m_MaskAreaMatrix; }
  bool following() const { return isAlwaysFollow || tempFollow; }
  kelvo::gui::UITexture* overlay() const;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void OnApplicationFocus(bool focused) override;

 private:
  void OnRender(kelvo::Material& material);
  void WriteValues(kelvo::Material& material) const;
  void ComputeMatrix();

  kelvo::Matrix4x4 m_MaskAreaMatrix = kelvo::Matrix4x4::identity();
  kelvo::Handle<kelvo::gui::UITexture> m_texture;
  kelvo::Handle<kelvo::gui::UIPanel> m_uiPanel;
  kelvo::Vector3 m_startVertexOffset;
  MaskType curretnMaskType = MaskType::UIWidget;
  float currentAtten = 0;
  kelvo::Handle<kelvo::gui::UIWidget> currentTarget;
  float currentAlpha = 1;
  bool isAlwaysFollow = false;
  float targetTweenDuration = 0;
  bool tempFollow = false;
  float timer = 0;
  bool materialSeen_ = false;  // a draw has happened since the component went live
  kelvo::Vector3 m_offset;
  float m_scale = 1;
  bool showing_ = false;
  bool refreshOnce_ = false;  // ShowMask or a regained focus asks for one refresh
};
