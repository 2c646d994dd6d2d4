#include "core/UIEnvironment.h"

#include "core/VarorAdiviz.h"
#include "ui/IMO.h"
#include "ui/ScreenAdaptComponents.h"
#include "ui/ScrollViewAnimController.h"

void InstallUIEnvironment() {
  RegisterScreenAdaptComponents();
  RegisterListComponents();
  IMO::SetGlobalObjectLookup([]() -> kelvo::GameObject* {
    VarorAdiviz* root = VarorAdiviz::Instance();
    return root != nullptr ? root->gameObject() : nullptr;
  });
}
