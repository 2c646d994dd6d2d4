/*
 * Stretches an object in step with a followed widget. ReadFields supplies the widget, the
 * reference size and the aspect mode, and Update recomputes the scale from them each frame. The
 * result is built on the captured scale, not the current one, so it does not compound from frame
 * to frame.
 */
#include "ui/UIAutoScale.h"

#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/log/log.h"

using AspectRatioSource = kelvo::gui::UIWidget::AspectRatioSource;

void UIAutoScale::Update() {
  if (!isInit) {
    defaultScale = transform()->localScale();
    isInit = true;
  }
  const kelvo::gui::UIWidget* widget = follow.get();
  if (widget == nullptr) return;
  kelvo::Vector3 scale = transform()->localScale();
  if (aspect != AspectRatioSource::BasedOnHeight && tarWidth != 0) {
    // A width of 1920 against tarWidth 1280 gives 1.5, so an authored x scale of 2 becomes 3. A
    // zero tarWidth leaves x alone.
    scale.x = static_cast<float>(widget->width()) / tarWidth * defaultScale.x;
  }
  if (aspect != AspectRatioSource::BasedOnWidth && tarHeiht != 0) {
    scale.y = static_cast<float>(widget->height()) / tarHeiht * defaultScale.y;
  }
  transform()->setLocalScale(scale);
}

void UIAutoScale::ReadFields(const kelvo::Fields& fields) {
  int source = 0;
  if (fields.Read("aspect", source)) {
    if (source >= 0 && source <= 2) {
      aspect = static_cast<AspectRatioSource>(source);
    } else {
      kelvo::Log::Warning("UIAutoScale: aspect " + std::to_string(source) + " is not 0, 1 or 2; free is used");
    }
  }
  if (kelvo::GameObject* followed = fields.Ref("follow")) {
    if (auto* widget = followed->GetComponent<kelvo::gui::UIWidget>()) follow = widget->handle<kelvo::gui::UIWidget>();
  }
  fields.Read("tarWidth", tarWidth);
  fields.Read("tarHeiht", tarHeiht);
}
