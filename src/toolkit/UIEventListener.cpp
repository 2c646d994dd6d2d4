/*
 * Get finds or adds the listener, so repeated calls share one component and its callbacks.
 */
#include "toolkit/UIEventListener.h"

namespace kelvo::gui {

UIEventListener* UIEventListener::Get(GameObject* object) {
  if (object == nullptr) return nullptr;
  if (UIEventListener* existing = object->GetComponent<UIEventListener>()) return existing;
  return object->AddComponent<UIEventListener>();
}

}  // namespace kelvo::gui
