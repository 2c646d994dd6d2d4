#include "core/UIEnvironment.h"

#include "core/VarorAdiviz.h"
#include "ui/EffectWidgets.h"
#include "ui/IMO.h"
#include "ui/ScreenAdaptComponents.h"

void InstallUIEnvironment() {
  RegisterScreenAdaptComponents();
  RegisterEffectWidgets();
  IMO::SetGlobalObjectLookup([]() -> kelvo::GameObject* {
    VarorAdiviz* root = VarorAdiviz::Instance();
    return root != nullptr ? root->gameObject() : nullptr;
  });
}
