#pragma once
// Clicks for headless runs: at its frame, each scripted click finds the
// object at its path, takes the centre of its widget (or its position) on
// the screen through the camera that draws its layer, and queues a pointer
// move and press there, and the release in the next frame. The event camera
// then handles it exactly as it handles the mouse.

#include <vector>

#include "PlayerOptions.h"

void InstallScriptedClicks(const std::vector<ScriptedClick>& clicks);
