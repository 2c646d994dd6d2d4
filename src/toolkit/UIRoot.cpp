/*
 * Works out how many design pixels span the height of the screen and keeps the object's scale
 * matched to it. The calculation takes the screen size as parameters, so the live height, the
 * pixel ratio and the scale follow the same rules. Enabled roots also enter one shared list of
 * handles, which list() turns into pointers to those still alive.
 */
#include "toolkit/UIRoot.h"

#include <algorithm>
#include <cmath>

#include "engine/core/fields.h"
#include "engine/core/transform.h"
#include "engine/render/screen.h"

namespace kelvo::gui {
namespace {

std::vector<Handle<UIRoot>>& roots() {
  static std::vector<Handle<UIRoot>> list;
  return list;
}

}  // namespace

int UIRoot::ActiveHeightFor(int screenWidth, int screenHeight) const {
  // Sizes of zero or less count as 1, so the aspect below never divides by zero.
  screenWidth = std::max(1, screenWidth);
  screenHeight = std::max(1, screenHeight);
  if (scalingStyle == Scaling::Flexible) {
    const int low = std::max(1, minimumHeight);
    // std::clamp needs a low bound that is not above the high one, so a maximum below the minimum
    // gives way to the minimum.
    return std::clamp(screenHeight, low, std::max(low, maximumHeight));
  }
  const int designHeight = std::max(1, manualHeight);
  const int designWidth = std::max(1, manualWidth);
  const float screenAspect = static_cast<float>(screenWidth) / static_cast<float>(screenHeight);
  const float designAspect = static_cast<float>(designWidth) / static_cast<float>(designHeight);
  // The height that makes the design width fill the screen's width.
  const int heightForWidth = static_cast<int>(std::lround(designWidth / screenAspect));
  // With both fits and a 1280 x 720 design, a 1024 x 768 screen is narrower than the design, so
  // the height is 1280 / 1.333 = 960.
  if (fitWidth && fitHeight) return screenAspect < designAspect ? heightForWidth : designHeight;
  if (fitWidth) return heightForWidth;
  return designHeight;
}

int UIRoot::activeHeight() const { return ActiveHeightFor(Screen::width(), Screen::height()); }

float UIRoot::GetPixelSizeAdjustment(int screenHeight) const {
  screenHeight = std::max(1, screenHeight);
  return static_cast<float>(ActiveHeightFor(Screen::width(), screenHeight)) / static_cast<float>(screenHeight);
}

float UIRoot::pixelSizeAdjustment() const { return GetPixelSizeAdjustment(Screen::height()); }

void UIRoot::UpdateScale() {
  const float scale = 2.0f / static_cast<float>(activeHeight());
  transform()->setLocalScale(Vector3(scale, scale, scale));
}

void UIRoot::OnEnable() {
  roots().push_back(handle<UIRoot>());
  UpdateScale();
}

void UIRoot::OnDisable() {
  auto& list = roots();
  // Drops dead handles along with this one, so they do not pile up.
  list.erase(std::remove_if(list.begin(), list.end(),
                            [this](const Handle<UIRoot>& h) { return !h.alive() || h.get() == this; }),
             list.end());
}

std::vector<UIRoot*> UIRoot::list() {
  std::vector<UIRoot*> out;
  for (const auto& root : roots()) {
    if (root.alive()) out.push_back(root.get());
  }
  return out;
}

void UIRoot::ReadFields(const Fields& fields) {
  fields.ReadEnum("scalingStyle", kScalingNames, scalingStyle);
  fields.Read("manualWidth", manualWidth);
  fields.Read("manualHeight", manualHeight);
  fields.Read("minimumHeight", minimumHeight);
  fields.Read("maximumHeight", maximumHeight);
  fields.Read("fitWidth", fitWidth);
  fields.Read("fitHeight", fitHeight);
}

}  // namespace kelvo::gui
