#pragma once
// The widget properties legacy animation clips can drive, under the type
// "UIWidget" (any widget: sprites, labels, textures): "alpha", "width",
// "height" (rounded to whole design pixels) and "color.r/g/b/a".
// RegisterToolkitComponents calls it; calling it again changes nothing.

namespace kelvo::gui {

void RegisterWidgetAnimationProperties();

}  // namespace kelvo::gui
