/*
 * Enters the screen-adaptation components in the component registry, each under a string equal to
 * its class name, which is the name templates use to ask for it.
 */
#include "ui/ScreenAdaptComponents.h"

#include "engine/assets/component_registry.h"
#include "ui/ColorCamera.h"
#include "ui/ScreenCornerAnchor.h"
#include "ui/UIAutoScale.h"
#include "ui/UIBGAdapt.h"
#include "ui/UIButtonOffset.h"

void RegisterScreenAdaptComponents() {
  kelvo::ComponentRegistry::Register<UIButtonOffset>("UIButtonOffset");
  kelvo::ComponentRegistry::Register<UIAutoScale>("UIAutoScale");
  kelvo::ComponentRegistry::Register<UIBGAdapt>("UIBGAdapt");
  kelvo::ComponentRegistry::Register<ColorCamera>("ColorCamera");
  kelvo::ComponentRegistry::Register<ScreenCornerAnchor>("ScreenCornerAnchor");
}
