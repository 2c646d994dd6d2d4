#pragma once
// The screen the backend draws to: its size in pixels, its dots per inch and
// the orientation the game asks for.
// Backends set it (the window on resize); tests and headless runs set it
// directly. Main thread.

#include <optional>

#include "engine/core/enum_names.h"
#include "engine/delegate/multicast.h"

namespace kelvo {

enum class ScreenOrientation : int {
  Portrait = 0,
  PortraitUpsideDown = 1,
  LandscapeLeft = 2,
  LandscapeRight = 3,
  AutoRotation = 4,
};
inline constexpr auto kScreenOrientationNames =
    DescribeEnum<ScreenOrientation>({{"Portrait", ScreenOrientation::Portrait},
                                     {"PortraitUpsideDown", ScreenOrientation::PortraitUpsideDown},
                                     {"LandscapeLeft", ScreenOrientation::LandscapeLeft},
                                     {"LandscapeRight", ScreenOrientation::LandscapeRight},
                                     {"AutoRotation", ScreenOrientation::AutoRotation}});

class Screen {
 public:
  static int width();
  static int height();
  static float dpi();  // 0 when unknown
  // Raises resized() when the size changes. Sizes below 1 are raised to 1.
  static void SetSize(int width, int height);
  static void SetDpi(float dpi);
  static Multicast<int, int>& resized();
  // What the game asked for; until it asks, what the size shows (Portrait
  // when taller than wide, else LandscapeLeft). A desktop window does not
  // turn: the request is kept for the game to read back.
  static ScreenOrientation orientation();
  // nullopt drops the request (tests).
  static void SetOrientation(std::optional<ScreenOrientation> orientation);
};

}  // namespace kelvo
