/*
 * Both calls forward to the singleton, but only adding can create it; stopping checks IsValid
 * first.
 */
#include "base/CoroutineManager.h"

namespace Marlo {

kelvo::RoutineHandle CoroutineManager::AddCoroutine(kelvo::Routine routine) {
  return Instance()->StartCoroutine(std::move(routine));
}

void CoroutineManager::StopAllCoroutine() {
  if (IsValid()) Instance()->StopAllCoroutines();
}

}  // namespace Marlo
