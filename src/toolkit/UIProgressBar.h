#pragma once
// UIProgressBar: a value 0..1 shown by a foreground widget. A filled sprite
// foreground gets fillAmount = value; any other foreground is sized to
// value times the full size (the size it had when the bar started) along
// the fill direction. With numberOfSteps > 1 the value snaps to that many
// evenly spaced steps. A thumb object, if set, is placed at the value's end.
// onChange is raised after every change of the value. Main thread.

#include "engine/core/component.h"
#include "engine/core/enum_names.h"
#include "engine/delegate/multicast.h"
#include "engine/math/vector2.h"

namespace kelvo::gui {

class UIWidget;

class UIProgressBar : public Cloneable<UIProgressBar> {
 public:
  enum class FillDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };
  // The names templates and scripts use.
  static constexpr auto kFillDirectionNames =
      DescribeEnum<FillDirection>({{"LeftToRight", FillDirection::LeftToRight},
                                   {"RightToLeft", FillDirection::RightToLeft},
                                   {"BottomToTop", FillDirection::BottomToTop},
                                   {"TopToBottom", FillDirection::TopToBottom}});

  UIProgressBar() = default;
  UIProgressBar(const UIProgressBar& other);

  FillDirection fillDirection = FillDirection::LeftToRight;
  int numberOfSteps = 0;
  Multicast<UIProgressBar&> onChange;

  static UIProgressBar* current();

  float value() const { return value_; }
  void setValue(float value);
  UIWidget* foregroundWidget() const;
  void setForegroundWidget(UIWidget* widget);
  UIWidget* backgroundWidget() const;
  void setBackgroundWidget(UIWidget* widget);
  GameObject* thumb() const { return thumb_.get(); }
  void setThumb(GameObject* thumb);
  bool isHorizontal() const {
    return fillDirection == FillDirection::LeftToRight || fillDirection == FillDirection::RightToLeft;
  }
  bool isInverted() const {
    return fillDirection == FillDirection::RightToLeft || fillDirection == FillDirection::TopToBottom;
  }
  // Shows the current value (also done on every change).
  void ForceUpdate();

  void ReadFields(const Fields& fields) override;

 protected:
  void Start() override;
  // The value a point on the background stands for (local to the
  // background widget, design pixels).
  float LocalToValue(Vector2 local) const;

 private:
  void CaptureFullSize();

  float value_ = 1.0f;
  Handle<UIWidget> foreground_;
  Handle<UIWidget> background_;
  Handle<GameObject> thumb_;
  Vector2 fullSize_;
  bool fullSizeKnown_ = false;
};

}  // namespace kelvo::gui
