/*
 * Names two layers and enters the engine and toolkit component types into ComponentRegistry, each
 * under a string. It keeps no state of its own: all results land in LayerMask, the registry and
 * the widget animation properties. A single call covers everything, and it has to come before any
 * code that looks up these names.
 */
#include "toolkit/UIToolkit.h"

#include "engine/anim/animation.h"
#include "engine/assets/component_registry.h"
#include "engine/physics2d/box_collider.h"
#include "engine/render/camera.h"
#include "engine/render/layers.h"
#include "toolkit/UIAtlas.h"
#include "toolkit/UIButton.h"
#include "toolkit/UIButtonTint.h"
#include "toolkit/UICamera.h"
#include "toolkit/UIEventListener.h"
#include "toolkit/UIGrid.h"
#include "toolkit/UIInput.h"
#include "toolkit/UILabel.h"
#include "toolkit/UIPanel.h"
#include "toolkit/UIProgressBar.h"
#include "toolkit/UIRoot.h"
#include "toolkit/UIScrollView.h"
#include "toolkit/UISlider.h"
#include "toolkit/UISprite.h"
#include "toolkit/UITable.h"
#include "toolkit/UITexture.h"
#include "toolkit/UIToggle.h"
#include "toolkit/UITweener.h"
#include "toolkit/UIWidget.h"
#include "toolkit/WidgetAnimation.h"

namespace kelvo::gui {

// A new component needs its header included above and a line here. The strings are independent of
// the C++ names, so renaming a class leaves its registered name as it was, and data that uses the
// string keeps working only while the string stays unchanged.
void RegisterToolkitComponents() {
  // Layers of the UI root's extra cameras: the child camera (developer windows)
  // and the effects camera.
  LayerMask::SetLayerName(8, "ChildUI");
  LayerMask::SetLayerName(9, "UIEffect");
  ComponentRegistry::Register<Camera>("Camera");
  ComponentRegistry::Register<Animation>("Animation");
  // Animatable widget properties are registered by their own function, separately from the
  // component types.
  RegisterWidgetAnimationProperties();
  ComponentRegistry::Register<BoxCollider>("BoxCollider");
  ComponentRegistry::Register<BoxCollider2D>("BoxCollider2D");
  ComponentRegistry::Register<UICamera>("UICamera");
  ComponentRegistry::Register<UIEventListener>("UIEventListener");
  ComponentRegistry::Register<UIButtonTint>("UIButtonTint");
  ComponentRegistry::Register<UIButton>("UIButton");
  ComponentRegistry::Register<UIGrid>("UIGrid");
  ComponentRegistry::Register<UIInput>("UIInput");
  // Each concrete tween has its own entry, so a further tween type needs another line.
  ComponentRegistry::Register<TweenPosition>("TweenPosition");
  ComponentRegistry::Register<TweenScale>("TweenScale");
  ComponentRegistry::Register<TweenRotation>("TweenRotation");
  ComponentRegistry::Register<TweenAlpha>("TweenAlpha");
  ComponentRegistry::Register<TweenColor>("TweenColor");
  ComponentRegistry::Register<TweenFill>("TweenFill");
  ComponentRegistry::Register<TweenWidth>("TweenWidth");
  ComponentRegistry::Register<TweenHeight>("TweenHeight");
  ComponentRegistry::Register<UIScrollView>("UIScrollView");
  ComponentRegistry::Register<UIDragScrollView>("UIDragScrollView");
  ComponentRegistry::Register<SpringPanel>("SpringPanel");
  ComponentRegistry::Register<UICenterOnChild>("UICenterOnChild");
  ComponentRegistry::Register<UITable>("UITable");
  ComponentRegistry::Register<UIToggle>("UIToggle");
  ComponentRegistry::Register<UIProgressBar>("UIProgressBar");
  ComponentRegistry::Register<UISlider>("UISlider");
  // The base widget is registered beside types derived from it, such as UISprite and UITexture, so
  // a plain widget can be requested by name too. Its entry does not stand in for theirs: each
  // derived type is listed under its own string.
  ComponentRegistry::Register<UIWidget>("UIWidget");
  ComponentRegistry::Register<UIPanel>("UIPanel");
  ComponentRegistry::Register<UIRoot>("UIRoot");
  ComponentRegistry::Register<UIAtlas>("UIAtlas");
  ComponentRegistry::Register<UISprite>("UISprite");
  ComponentRegistry::Register<UITexture>("UITexture");
  ComponentRegistry::Register<UILabel>("UILabel");
}

}  // namespace kelvo::gui
