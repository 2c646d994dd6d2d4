#pragma once
// UIRoot: the top of a user interface. It scales its object by
// 2 / activeHeight so that a UI camera of orthographic size 1 below it shows
// `activeHeight` design pixels from the bottom of the screen to the top.
//
// activeHeight by scaling style:
// * Flexible: the screen height in pixels, kept within minimumHeight and
//   maximumHeight (pixel-perfect on every screen).
// * Constrained (and ConstrainedOnMobiles, the same on desktop): the design
//   size manualWidth x manualHeight is fitted: with fitHeight the design
//   height fills the screen; with fitWidth the design width does; with both
//   the whole design size stays visible.
// pixelSizeAdjustment = activeHeight / screen height (design pixels per
// screen pixel). The scale follows the screen every Update. Main thread.

#include "engine/core/component.h"
#include "engine/core/enum_names.h"

namespace kelvo::gui {

class UIRoot : public Cloneable<UIRoot> {
 public:
  enum class Scaling { Flexible, Constrained, ConstrainedOnMobiles };
  // The names templates and scripts use.
  static constexpr auto kScalingNames =
      DescribeEnum<Scaling>({{"Flexible", Scaling::Flexible},
                             {"Constrained", Scaling::Constrained},
                             {"ConstrainedOnMobiles", Scaling::ConstrainedOnMobiles}});

  UIRoot() = default;
  UIRoot(const UIRoot&) = default;

  Scaling scalingStyle = Scaling::Constrained;
  int manualWidth = 1280;
  int manualHeight = 720;
  int minimumHeight = 320;
  int maximumHeight = 1536;
  bool fitWidth = false;
  bool fitHeight = true;

  int activeHeight() const;
  float pixelSizeAdjustment() const;
  // Design pixels per screen pixel for a given screen height.
  float GetPixelSizeAdjustment(int screenHeight) const;
  // Applies the scale now (also done every Update).
  void UpdateScale();

  static std::vector<UIRoot*> list();
  void ReadFields(const Fields& fields) override;

 protected:
  void Awake() override { UpdateScale(); }
  void OnEnable() override;
  void OnDisable() override;
  void Update() override { UpdateScale(); }

 private:
  int ActiveHeightFor(int screenWidth, int screenHeight) const;
};

}  // namespace kelvo::gui
