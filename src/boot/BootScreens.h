#pragma once
// The boot screens' components for templates ("TipsView", "LoadingView",
// "NetWorkDetectionView"), and the network layer's door to the network test
// screen. Called once at start (and by the tools that draw the screens);
// calling it again changes nothing.

void RegisterBootScreenComponents();
