#include <vector>

#include "engine/core/internal.h"
#include "engine/time/time.h"

namespace kelvo {
namespace {

struct PendingDestroy {
  Handle<Object> target;
  double due;  // scaled time
};

std::vector<PendingDestroy>& pending() {
  static auto* instance = new std::vector<PendingDestroy>();  // never destroyed: objects may outlive main
  return *instance;
}

}  // namespace

void DestroyQueue::Add(Object* object, float delaySeconds) {
  const double delay = delaySeconds > 0 ? delaySeconds : 0.0;
  pending().push_back({Handle<Object>(object), Time::timeAsDouble() + delay});
}

void DestroyQueue::Flush() {
  std::vector<PendingDestroy>& list = pending();
  const double now = Time::timeAsDouble() + 1e-6;
  // Hooks run by a destroy may queue more; those due now go in this pass.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!list[i].target.alive()) continue;
    if (list[i].due > now) {
      list[kept++] = list[i];
      continue;
    }
    Object* object = list[i].target.get();
    if (!object->isDestroying()) object->DestroyNow();
  }
  list.resize(kept);
}

void DestroyQueue::Clear() { pending().clear(); }

}  // namespace kelvo
