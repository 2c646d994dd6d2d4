#pragma once
// Calling a method by name on a GameObject: a component type publishes
// some of its member functions under names, and anyone holding the object
// (the tween library's reports, animation events) calls them by that name
// without knowing the type.
//
//   kelvo::MessageMethods::Register<TweenEvents>("OnComplete", &TweenEvents::OnComplete);
//   kelvo::SendMessage(object, "OnComplete", kelvo::MessageArg(someObject));
//
// Every enabled behaviour (and every plain component) of the object whose
// type, or a base of it, published the name receives the call, in component
// order. A receiver that raises is logged and the others still run. Main
// thread.

#include <any>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/component.h"

namespace kelvo {

class GameObject;

// The argument of a message: empty, or any value (an object reference
// travels as Handle<GameObject>).
using MessageArg = std::any;

class MessageMethods {
 public:
  using Invoker = std::function<bool(Component&, const MessageArg&)>;  // false: not this component's type

  // `method` is a member taking the argument (void T::m(const MessageArg&))
  // or nothing (void T::m()).
  template <class T>
  static void Register(std::string name, void (T::*method)(const MessageArg&)) {
    Add(std::move(name), [method](Component& c, const MessageArg& arg) {
      auto* receiver = dynamic_cast<T*>(&c);
      if (receiver == nullptr) return false;
      (receiver->*method)(arg);
      return true;
    });
  }
  template <class T>
  static void Register(std::string name, void (T::*method)()) {
    Add(std::move(name), [method](Component& c, const MessageArg&) {
      auto* receiver = dynamic_cast<T*>(&c);
      if (receiver == nullptr) return false;
      (receiver->*method)();
      return true;
    });
  }
  static bool Known(std::string_view name);

 private:
  friend int SendMessage(GameObject* target, std::string_view method, const MessageArg& arg);
  static void Add(std::string name, Invoker invoker);
};

// Calls `method` on every receiver of `target`; returns how many received
// it (0 for a dead object or an unknown name; no log line: a report nobody
// listens to is normal).
int SendMessage(GameObject* target, std::string_view method, const MessageArg& arg = {});

}  // namespace kelvo
