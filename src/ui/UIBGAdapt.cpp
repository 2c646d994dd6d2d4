/*
 * Switches between two background objects by screen shape. ReadFields fills the handles and Adapt
 * sets both objects active or inactive from one comparison, so they get opposite states.
 */
#include "ui/UIBGAdapt.h"

#include "engine/core/fields.h"
#include "engine/render/screen.h"

namespace {

constexpr float kWideAspect = 1.7777778f;

void Show(kelvo::Handle<kelvo::GameObject>& background, bool visible) {
  if (kelvo::GameObject* object = background.get()) object->SetActive(visible);
}

kelvo::Handle<kelvo::GameObject> HandleOf(kelvo::GameObject* object) {
  return object != nullptr ? object->handle<kelvo::GameObject>() : kelvo::Handle<kelvo::GameObject>();
}

}  // namespace

void UIBGAdapt::Adapt() {
  const float aspect = static_cast<float>(kelvo::Screen::width()) / static_cast<float>(kelvo::Screen::height());
  // A 1920 by 1080 screen counts as wide because equality is included; 1024 by 768 gives about
  // 1.33 and shows bg1.
  const bool wide = aspect >= kWideAspect;
  Show(bg1, !wide);
  Show(bg2, wide);
}

void UIBGAdapt::ReadFields(const kelvo::Fields& fields) {
  bg1 = HandleOf(fields.Ref("bg1"));
  bg2 = HandleOf(fields.Ref("bg2"));
}
