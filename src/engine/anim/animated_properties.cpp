/*
 * Keeps one process-wide table from (type, property) to a setter, which the animation player
 * consults for curves that do not drive a Transform.
 */
#include "engine/anim/animated_properties.h"

#include <map>
#include <utility>

namespace kelvo {
namespace {

using Key = std::pair<std::string, std::string>;

std::map<Key, AnimatedProperties::Setter, std::less<>>& setters() {
  static std::map<Key, AnimatedProperties::Setter, std::less<>> table;
  return table;
}

}  // namespace

void AnimatedProperties::Register(std::string type, std::string property, Setter setter) {
  setters()[Key(std::move(type), std::move(property))] = std::move(setter);
}

void AnimatedProperties::Unregister(std::string_view type, std::string_view property) {
  setters().erase(Key(std::string(type), std::string(property)));
}

const AnimatedProperties::Setter* AnimatedProperties::Find(std::string_view type, std::string_view property) {
  const auto it = setters().find(Key(std::string(type), std::string(property)));
  // A map node stays put, so the pointer lasts until this pair is unregistered; registering the
  // pair again changes the setter behind it.
  return it == setters().end() ? nullptr : &it->second;
}

}  // namespace kelvo
