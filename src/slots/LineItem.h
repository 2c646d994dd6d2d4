#pragma once
// LineItem: one pay-line segment between two points, drawn by a texture
// widget turned to the segment's angle and as wide as the segment. Main
// thread.

#include "engine/core/component.h"
#include "engine/math/color.h"
#include "engine/math/vector3.h"
#include "toolkit/UITexture.h"
#include "toolkit/UITweener.h"

class LineItem : public kelvo::Behaviour {
 public:
  kelvo::Vector3 startPosition;
  kelvo::Vector3 endPosition;
  kelvo::Color color;
  kelvo::Handle<kelvo::gui::UITexture> line;
  kelvo::Handle<kelvo::gui::TweenAlpha> lineTweenAlpha;

  // Turns the segment to the angle of end − start (0 to 180 degrees when it
  // points up, else 0 to −180), colours the line and makes it
  // ⌊|end − start| / worldScale⌋ wide at `depth`.
  void DrawLine(const kelvo::Vector3& startPos, const kelvo::Vector3& endPos, const kelvo::Color& lineColor,
                float worldScale, int depth);
  // Plays the alpha tween from its beginning, when there is one.
  void BeginTweenAlpha();

  void ReadFields(const kelvo::Fields& fields) override;
};
