#pragma once
// The screen-adaptation components by their template names ("UIButtonOffset",
// "UIAutoScale", "UIBGAdapt", "ColorCamera", "ScreenCornerAnchor"). Called once at start by the
// player and by tests that load templates using them; again does nothing new.

void RegisterScreenAdaptComponents();
