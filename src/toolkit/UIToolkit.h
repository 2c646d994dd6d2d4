#pragma once
// The toolkit's component types by their template names ("UIWidget",
// "UISprite", "UIPanel", ...). The player and tools call
// RegisterToolkitComponents once at start; calling it again does nothing
// new.

namespace kelvo::gui {

void RegisterToolkitComponents();

}  // namespace kelvo::gui
