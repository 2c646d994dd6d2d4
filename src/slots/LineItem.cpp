/*
 * Lays a texture widget along the straight segment between two points and replays an alpha tween
 * on request. The stored end points, the colour and the object's rotation are updated even when no
 * widget is set.
 */
#include "slots/LineItem.h"

#include <cmath>

#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/math/mathf.h"

void LineItem::DrawLine(const kelvo::Vector3& startPos, const kelvo::Vector3& endPos, const kelvo::Color& lineColor,
                        float worldScale, int depth) {
  startPosition = startPos;
  endPosition = endPos;
  color = lineColor;
  const kelvo::Vector3 d = endPos - startPos;
  const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // The arccosine gives only 0 to 180 degrees, so the sign of d.y picks the side: d = (3, 4, 0)
  // gives 53.13 and (3, -4, 0) gives -53.13. The clamp keeps rounding from pushing the ratio past
  // 1, where acos returns NaN.
  const float angle =
      length > 0.0f ? std::acos(kelvo::Mathf::Clamp(d.x / length, -1.0f, 1.0f)) * kelvo::Mathf::Rad2Deg : 0.0f;
  transform()->setLocalEulerAngles(kelvo::Vector3(0, 0, d.y > 0.0f ? angle : -angle));
  kelvo::gui::UITexture* widget = line.get();
  if (widget == nullptr) return;
  widget->setColor(lineColor);
  widget->setWidth(worldScale > 0.0f ? static_cast<int>(std::floor(length / worldScale)) : 0);
  widget->setDepth(depth);
}

void LineItem::BeginTweenAlpha() {
  kelvo::gui::TweenAlpha* tween = lineTweenAlpha.get();
  if (tween == nullptr) return;
  tween->setEnabled(true);
  tween->ResetToBeginning();
  tween->PlayForward();
}

void LineItem::ReadFields(const kelvo::Fields& fields) {
  fields.Read("color", color);
  if (kelvo::GameObject* object = fields.Ref("line")) {
    if (auto* found = object->GetComponent<kelvo::gui::UITexture>()) line = found->handle<kelvo::gui::UITexture>();
  }
  if (kelvo::GameObject* object = fields.Ref("lineTweenAlpha")) {
    if (auto* found = object->GetComponent<kelvo::gui::TweenAlpha>())
      lineTweenAlpha = found->handle<kelvo::gui::TweenAlpha>();
  }
}
