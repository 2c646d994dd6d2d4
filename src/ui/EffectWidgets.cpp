/*
 * Runs each module's own registration in one fixed sequence; it holds no state, so repeated calls
 * rely on those functions tolerating repetition.
 */
#include "ui/EffectWidgets.h"

#include "engine/anim/skeleton_animation.h"
#include "ui/FrameAnimPlayer.h"
#include "ui/MotionWidgets.h"
#include "ui/RenderOrderWidgets.h"
#include "ui/SpineWidgets.h"
#include "ui/TessalBlurEffect1.h"

void RegisterEffectWidgets() {
  kelvo::RegisterSkeletonComponents();
  kelvo::RendererComponent::Install();
  RegisterFrameAnimPlayer();
  RegisterSpineWidgets();
  RegisterRenderOrderWidgets();
  RegisterTessalBlurEffect();
  RegisterMotionWidgets();
}
