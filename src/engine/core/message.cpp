#include "engine/core/message.h"

#include <map>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/log/log.h"

namespace kelvo {

namespace {

std::map<std::string, std::vector<MessageMethods::Invoker>, std::less<>>& Methods() {
  static std::map<std::string, std::vector<MessageMethods::Invoker>, std::less<>> methods;
  return methods;
}

bool Receives(const Component& component) {
  const auto* behaviour = dynamic_cast<const Behaviour*>(&component);
  return behaviour == nullptr || behaviour->enabled();
}

}  // namespace

void MessageMethods::Add(std::string name, Invoker invoker) {
  Methods()[std::move(name)].push_back(std::move(invoker));
}

bool MessageMethods::Known(std::string_view name) { return Methods().find(name) != Methods().end(); }

int SendMessage(GameObject* target, std::string_view method, const MessageArg& arg) {
  if (target == nullptr || target->isDestroying()) return 0;
  auto entry = Methods().find(method);
  if (entry == Methods().end()) return 0;
  // By index, with no copy of the list (reports arrive every frame): a
  // receiver may add components (appended) or destroy things at once, so the
  // object and the length are checked again on every step.
  const Handle<GameObject> object(target);
  int received = 0;
  for (std::size_t i = 0; object.alive() && i < target->components().size(); ++i) {
    Component* component = target->components()[i].get();
    if (component == nullptr || component->isDestroying() || !Receives(*component)) continue;
    for (const MessageMethods::Invoker& invoke : entry->second) {
      try {
        if (invoke(*component, arg)) {
          ++received;
          break;
        }
      } catch (const std::exception& error) {
        Log::Error("SendMessage " + std::string(method) + " to " +
                   (object.alive() ? target->name() : std::string("an object destroyed by it")) +
                   " failed: " + error.what());
        ++received;
        break;
      }
    }
  }
  return received;
}

}  // namespace kelvo
