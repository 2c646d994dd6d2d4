/*
 * Plays the entry cascade of a list's rows. The controller checks every frame whether its grid or
 * table has placed the rows; then Play gives each active child a row part, hands it the tween
 * settings and starts the visible ones with growing delays. Once a visible row was found, the next
 * Update switches the controller off; until then Play is repeated. Reset forgets the rows and
 * switches the controller on again.
 */
#include "ui/ScrollViewAnimController.h"

#include "engine/assets/component_registry.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "toolkit/UIGrid.h"
#include "toolkit/UIPanel.h"
#include "toolkit/UITable.h"
#include "toolkit/UITweener.h"
#include "toolkit/UIWidget.h"
#include "ui/LargeList.h"
#include "ui/UIContainer.h"

namespace gui = kelvo::gui;

// ---- rows -------------------------------------------------------------------

void ScrollViewItemAnim::Awake() {
  // Gathered before the small widget below is added, so a row without widgets keeps this list
  // empty and IsVisible reports it as visible.
  for (gui::UIWidget* widget : gameObject()->GetComponentsInChildren<gui::UIWidget>(true)) {
    mWidgets.push_back(widget->handle<gui::UIWidget>());
  }
  if (auto* rect = GetComponent<gui::UIRect>()) {
    mRect = rect->handle<gui::UIRect>();
    return;
  }
  // A row without a rect of its own gets a small widget to stand for it.
  auto* stand = gameObject()->AddComponent<gui::UIWidget>();
  stand->SetDimensions(2, 2);
  mRect = stand->handle<gui::UIRect>();
}

bool ScrollViewItemAnim::IsVisible() const {
  if (mWidgets.empty()) return true;
  if (mIsWidgetInvalidate) {
    for (const auto& widget : mWidgets) {
      if (gui::UIWidget* w = widget.get()) w->MarkAsChanged();
    }
  }
  for (const auto& widget : mWidgets) {
    if (const gui::UIWidget* w = widget.get(); w != nullptr && w->isVisible()) return true;
  }
  // Widgets that are gone are skipped, so a row that has lost all of its widgets is not visible,
  // unlike a row that never had one.
  return false;
}

void ScrollViewItemAnim::PlayAnim(float delay) {
  // Earlier tweens are ended first, so the position read below is the row's resting place and not
  // a point halfway through a slide.
  FinishTweens();
  mTweenerList.clear();
  const auto start = [this, delay](gui::UITweener* tween) {
    tween->delay = delay;
    tween->duration = mAnimDuration;
    tween->ResetToBeginning();
    tween->Sample(0.0f, false);  // the first value at once, also during the delay
    tween->PlayForward();
    mTweenerList.push_back(tween->handle<gui::UITweener>());
  };
  if (mIsTweenAlpha) {
    auto* alpha = gui::TweenAlpha::Begin(gameObject(), mAnimDuration, 1.0f);
    alpha->from = 0.01f;
    start(alpha);
  }
  if (mIsTweenPos) {
    const kelvo::Vector3 place = transform()->localPosition();
    auto* position = gui::TweenPosition::Begin(gameObject(), mAnimDuration, place);
    // A row resting at (0, -120, 0) starts at (500, -120, 0) and slides back to its place.
    position->from = place + START_POS_VAL;
    start(position);
  }
}

void ScrollViewItemAnim::FinishTweens() {
  for (const auto& handle : mTweenerList) {
    // A tween already switched off is left alone; sampling it again would pull a row that was
    // moved since then back to the old end value.
    if (gui::UITweener* tween = handle.get(); tween != nullptr && tween->enabled()) {
      tween->Sample(1.0f, true);
      tween->setEnabled(false);
    }
  }
}

void ScrollViewItemAnim::OnDisable() { FinishTweens(); }

// ---- the controller ---------------------------------------------------------

void ScrollViewAnimController::Awake() {
  kelvo::Handle<ScrollViewAnimController> self = handle<ScrollViewAnimController>();
  // The callback holds a handle and not this, so a reposition after the controller is gone does
  // nothing.
  const auto laidOut = [self] {
    if (ScrollViewAnimController* controller = self.get()) controller->laidOut_ = true;
  };
  if (auto* grid = GetComponent<gui::UIGrid>()) {
    mWidgetContainer = grid->handle<kelvo::Behaviour>();
    grid->onReposition.Add(laidOut);
  } else if (auto* table = GetComponent<gui::UITable>()) {
    mWidgetContainer = table->handle<kelvo::Behaviour>();
    table->onReposition.Add(laidOut);
  }
}

// The container has placed the rows: it switched itself off (a long-list
// grid does) or has laid them out once.
bool ScrollViewAnimController::LayoutDone() const {
  // Without a grid or table this stays false, and Update then plays only when the position is not
  // tweened.
  const kelvo::Behaviour* container = mWidgetContainer.get();
  return container != nullptr && (!container->enabled() || laidOut_);
}

void ScrollViewAnimController::Update() {
  if (mStart) {
    setEnabled(false);
    return;
  }
  // A fade alone need not wait for the layout, because PlayAnim reads the row's position only for
  // the slide.
  if (LayoutDone() || !isTweenPos) Play();
}

void ScrollViewAnimController::Play() {
  int counted = 0;
  for (int i = 0; i < transform()->childCount(); ++i) {
    kelvo::GameObject* row = transform()->GetChild(i)->gameObject();
    if (!row->activeSelf()) continue;
    // Keyed by the row's instance id, so a repeated pass updates the row's entry instead of adding
    // another.
    auto& entry = mItemAnimMap[row->GetInstanceID()];
    ScrollViewItemAnim* anim = row->GetComponent<ScrollViewItemAnim>();
    if (anim == nullptr) anim = row->AddComponent<ScrollViewItemAnim>();
    entry = anim->handle<ScrollViewItemAnim>();
    anim->mAnimDuration = animDuration;
    anim->mIsTweenPos = isTweenPos;
    anim->mIsTweenAlpha = isTweenAlpha;
    if (!anim->IsVisible()) continue;
    // Only rows started in this pass are counted. With a gap of 0.05 they wait 0.05, 0.10 and 0.15
    // seconds, and an invisible row between them leaves no pause.
    if (!anim->lastVisible) anim->PlayAnim(animGap * static_cast<float>(++counted));
    anim->lastVisible = true;
    mStart = true;
  }
}

void ScrollViewAnimController::Reset() {
  for (auto& [id, handle] : mItemAnimMap) {
    if (ScrollViewItemAnim* anim = handle.get()) {
      anim->FinishTweens();
      anim->lastVisible = false;
      anim->mIsWidgetInvalidate = true;
    }
  }
  // Only the handles go. The row parts stay on their objects, where Play finds them again, and
  // with lastVisible cleared it starts them anew.
  mItemAnimMap.clear();
  mStart = false;
  setEnabled(true);
}

void RegisterListComponents() {
  kelvo::ComponentRegistry::Register<UIContainer>("UIContainer");
  kelvo::ComponentRegistry::Register<UIGridForLargeList>("UIGridForLargeList");
  kelvo::ComponentRegistry::Register<UIScrollViewForLargeList>("UIScrollViewForLargeList");
  kelvo::ComponentRegistry::Register<ScrollViewAnimController>("ScrollViewAnimController");
  kelvo::ComponentRegistry::Register<ScrollViewItemAnim>("ScrollViewItemAnim");
}

void ScrollViewAnimController::ReadFields(const kelvo::Fields& fields) {
  fields.Read("animGap", animGap);
  fields.Read("animDuration", animDuration);
  fields.Read("isTweenPos", isTweenPos);
  fields.Read("isTweenAlpha", isTweenAlpha);
}
