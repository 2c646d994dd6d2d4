#pragma once
// Registers the animation and effect components for templates: the
// engine's renderers (line, mesh, particles, skeletons), FrameAnimPlayer,
// the skeleton widgets, the render-order and effect widgets, the blur and
// the motion components. Idempotent.
void RegisterEffectWidgets();
