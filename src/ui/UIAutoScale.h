#pragma once
// UIAutoScale: scales its object with the size of a followed widget. Every
// frame, x scale = follow width / tarWidth x the authored x scale (aspect
// free or based on width) and y scale = follow height / tarHeiht x the
// authored y scale (aspect free or based on height); other axes stay. The
// authored scale is captured on the first frame. Without a live widget to
// follow it does nothing that frame. Main thread.

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/vector3.h"
#include "toolkit/UIWidget.h"

class UIAutoScale : public kelvo::Cloneable<UIAutoScale> {
 public:
  UIAutoScale() = default;
  UIAutoScale(const UIAutoScale&) = default;

  kelvo::gui::UIWidget::AspectRatioSource aspect = kelvo::gui::UIWidget::AspectRatioSource::Free;
  kelvo::Handle<kelvo::gui::UIWidget> follow;
  float tarWidth = 1280;
  float tarHeiht = 720;

  const kelvo::Vector3& authoredScale() const { return defaultScale; }
  void ReadFields(const kelvo::Fields& fields) override;

 protected:
  void Update() override;

 private:
  kelvo::Vector3 defaultScale{1, 1, 1};
  bool isInit = false;
};
