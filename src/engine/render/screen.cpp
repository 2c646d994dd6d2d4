/*
 * Keeps one process-wide record of the screen, reached through state(); listeners hear of size
 * changes through resized().
 */
#include "engine/render/screen.h"

#include <algorithm>

namespace kelvo {
namespace {

struct ScreenState {
  int width = 1280;
  int height = 720;
  float dpi = 0.0f;
  std::optional<ScreenOrientation> orientation;
  Multicast<int, int> resized;
};

ScreenState& state() {
  static ScreenState screen;
  return screen;
}

}  // namespace

int Screen::width() { return state().width; }
int Screen::height() { return state().height; }
float Screen::dpi() { return state().dpi; }
void Screen::SetDpi(float dpi) { state().dpi = dpi; }
Multicast<int, int>& Screen::resized() { return state().resized; }

ScreenOrientation Screen::orientation() {
  if (state().orientation) return *state().orientation;
  return state().height > state().width ? ScreenOrientation::Portrait : ScreenOrientation::LandscapeLeft;
}

void Screen::SetOrientation(std::optional<ScreenOrientation> orientation) { state().orientation = orientation; }

void Screen::SetSize(int width, int height) {
  width = std::max(1, width);
  height = std::max(1, height);
  // Compared after clamping, so asking for 0 by 0 on a 1 by 1 screen raises nothing.
  if (width == state().width && height == state().height) return;
  state().width = width;
  state().height = height;
  // Raised after both values are stored, so listeners that read width() or height() see the new
  // size.
  state().resized(width, height);
}

}  // namespace kelvo
