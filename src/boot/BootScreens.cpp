/*
 * Registers the three boot screens under their template names and gives NetWorkUtils a callback
 * that passes canSkip on to NetWorkDetectionView::Open.
 */
#include "boot/BootScreens.h"

#include "boot/LoadingView.h"
#include "boot/NetWorkDetectionView.h"
#include "boot/TipsManager.h"
#include "engine/assets/component_registry.h"
#include "net/utils/NetWorkUtils.h"

void RegisterBootScreenComponents() {
  kelvo::ComponentRegistry::Register<TipsView>("TipsView");
  kelvo::ComponentRegistry::Register<LoadingView>("LoadingView");
  kelvo::ComponentRegistry::Register<NetWorkDetectionView>("NetWorkDetectionView");
  NetWorkUtils::detectionScreen = [](bool canSkip) { NetWorkDetectionView::Open(canSkip); };
}
