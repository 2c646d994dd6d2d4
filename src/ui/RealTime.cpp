/*
 * Hands UI code the engine's unscaled clock readings and stores nothing itself.
 */
#include "ui/RealTime.h"

#include "engine/time/time.h"

float RealTime::time() { return kelvo::Time::unscaledTime(); }

float RealTime::deltaTime() { return kelvo::Time::unscaledDeltaTime(); }
