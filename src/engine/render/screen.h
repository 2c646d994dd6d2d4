#pragma once
// The screen the backend draws to: its size in pixels and its dots per inch.
// Backends set it (the window on resize); tests and headless runs set it
// directly. Main thread.

#include "engine/delegate/multicast.h"

namespace kelvo {

class Screen {
 public:
  static int width();
  static int height();
  static float dpi();  // 0 when unknown
  // Raises resized() when the size changes. Sizes below 1 are raised to 1.
  static void SetSize(int width, int height);
  static void SetDpi(float dpi);
  static Multicast<int, int>& resized();
};

}  // namespace kelvo
