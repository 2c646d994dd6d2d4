#pragma once
// The cascade of a freshly filled list: once its grid (or table) has laid
// the rows out, every visible row slides in from START_POS_VAL and fades in,
// one after another (animGap apart). Reset() makes the next filled list
// cascade again. A row switched off finishes its tweens at once. Main
// thread only.

#include <map>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/vector3.h"

namespace kelvo::gui {
class UIRect;
class UITweener;
class UIWidget;
}  // namespace kelvo::gui

class ScrollViewItemAnim : public kelvo::Cloneable<ScrollViewItemAnim> {
 public:
  static inline const kelvo::Vector3 START_POS_VAL{500, 0, 0};

  bool lastVisible = false;
  float mAnimDuration = 0.1f;
  bool mIsTweenPos = true;
  bool mIsTweenAlpha = true;
  bool mIsWidgetInvalidate = false;

  bool IsVisible() const;
  // Starts the row's tweens after `delay` seconds; both take their first
  // value at once.
  void PlayAnim(float delay);
  // Every tween this row started jumps to its end.
  void FinishTweens();

 protected:
  void Awake() override;
  void OnDisable() override;

 private:
  std::vector<kelvo::Handle<kelvo::gui::UIWidget>> mWidgets;
  kelvo::Handle<kelvo::gui::UIRect> mRect;
  std::vector<kelvo::Handle<kelvo::gui::UITweener>> mTweenerList;
};

class ScrollViewAnimController : public kelvo::Cloneable<ScrollViewAnimController> {
 public:
  float animGap = 0.05f;
  float animDuration = 0.3f;
  bool isTweenPos = true;
  bool isTweenAlpha = true;

  void Reset();
  bool started() const { return mStart; }

  void ReadFields(const kelvo::Fields& fields) override;

 protected:
  void Awake() override;
  void Update() override;

 private:
  bool LayoutDone() const;
  void Play();

  std::map<int, kelvo::Handle<ScrollViewItemAnim>> mItemAnimMap;
  bool mStart = false;
  bool laidOut_ = false;
  kelvo::Handle<kelvo::Behaviour> mWidgetContainer;  // the grid or table
};

// Lets templates name the list components (UIContainer, the long-list grid
// and scroll view, the cascade controller and its row part).
void RegisterListComponents();
