/*
 * Turns the slot enumerations into geometry, reads speed curves from template fields, and makes
 * the slot components and their notices known by name. RegisterSlotsComponents is the entry point:
 * it sets up the event sources first and the component types after them. The direction and curve
 * helpers keep no state. Of the SlotsData statics, speedLevel is read by a spinning reel on every
 * frame, so a change takes effect in the middle of a spin.
 */
#include "slots/SlotsData.h"

#include "engine/assets/component_registry.h"
#include "engine/core/fields.h"
#include "slots/LineItem.h"
#include "slots/MiniGameWidgets.h"
#include "slots/SlotsCell.h"
#include "slots/SlotsController.h"
#include "slots/SlotsReel.h"
#include "slots/Theme10_Pointer.h"
#include "slots/Theme2SlotsCell.h"
#include "ui/UIEventHandle.h"

int SlotsData::themeId = 0;
float SlotsData::bet = 0.0f;
float SlotsData::speedLevel = 1.0f;

kelvo::Vector3 TravelVector(SlotsDirection direction) {
  switch (direction) {
    case SlotsDirection::UpToDown:
      return {0.0f, -1.0f, 0.0f};
    case SlotsDirection::DownToUp:
      return {0.0f, 1.0f, 0.0f};
    case SlotsDirection::LeftToRight:
      return {1.0f, 0.0f, 0.0f};
    case SlotsDirection::RightToLeft:
      return {-1.0f, 0.0f, 0.0f};
  }
  // Reached only for a value outside the enumeration, such as a cast integer, which then travels
  // like UpToDown.
  return {0.0f, -1.0f, 0.0f};
}

SpinType AxisOf(SlotsDirection direction) {
  return direction == SlotsDirection::UpToDown || direction == SlotsDirection::DownToUp ? SpinType::Vertical
                                                                                        : SpinType::Horizontal;
}

kelvo::AnimationCurve DefaultSlotsCurve() {
  // The two slopes that face each other, out of the first key and into the second, are both 1, so
  // the segment between them is straight: time 0.25 gives 0.25.
  return kelvo::AnimationCurve({{0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 0.0f}});
}

bool ReadSlotsCurve(const kelvo::Fields& fields, const char* key, kelvo::AnimationCurve& out) {
  const nlohmann::json* value = fields.Get(key);
  // An absent field is normal and stays silent; only a field that is present but unusable logs a
  // warning.
  if (value == nullptr) return false;
  std::vector<kelvo::Keyframe> keys;
  if (value->is_array()) {
    for (const nlohmann::json& key : *value) {
      if (!key.is_array() || key.size() != 4 ||
          !std::all_of(key.begin(), key.end(), [](const auto& n) { return n.is_number(); })) {
        // One bad key rejects the whole curve. Clearing the list leads to the warning below, where
        // an empty array or a value that is no array also ends, so `out` is never set from half a
        // list.
        keys.clear();
        break;
      }
      keys.push_back({key[0].get<float>(), key[1].get<float>(), key[2].get<float>(), key[3].get<float>()});
    }
  }
  if (keys.empty()) {
    kelvo::Log::Warning(fields.where() + ": \"" + key + "\" needs [[time, value, inSlope, outSlope], ...]");
    return false;
  }
  out = kelvo::AnimationCurve(std::move(keys));
  return true;
}

std::string QuotedName(const std::string& name) {
  constexpr std::size_t kCap = 40;
  return "\"" + (name.size() <= kCap ? name : name.substr(0, kCap) + "...") + "\"";
}

void SlotsSpeed::ReadFields(const kelvo::Fields& fields) {
  // The results can be ignored: on false the curve keeps the value it had, which for a new
  // component is the default line.
  ReadSlotsCurve(fields, "speedCurve", speedCurve);
  ReadSlotsCurve(fields, "dampingCurve", dampingCurve);
}

void RegisterSlotsEvents() {
  // The reel passes the object each notice is about (a cell, the new symbol
  // or the reel itself); the controller's spin end names none.
  const auto passed = [](const UIEventHandle& handle, kelvo::GameObject* object) { handle.SendObject(object); };
  // Pairs each script event name with a pointer to the reel's callback list, so one sender serves
  // them all.
  const struct {
    const char* name;
    SlotsReel::ObjectAction SlotsReel::*list;
  } reelNotices[] = {
      {"SlotReelInit", &SlotsReel::initCallBack},
      {"ResetSlotsBoard", &SlotsReel::resetBoardCallBack},
      {"StartDamping", &SlotsReel::startDampingCallBack},
      {"SlotSetSprite", &SlotsReel::onSetSprite},
      {"InstanceSymbol", &SlotsReel::instanceSymbolCallBack},
      {"SlotReelEndSpin", &SlotsReel::stopedCallBack},
  };
  for (const auto& notice : reelNotices)
    UIEventHandle::AddSource(notice.name, UIEventHandle::Component(notice.list, passed));
  UIEventHandle::AddSource("SlotSpinEnd",
                           UIEventHandle::Component(&SlotsController::spinEndCallBack, [](const UIEventHandle& handle) {
                             handle.SendObject(handle.gameObject());
                           }));
}

void RegisterSlotsComponents() {
  RegisterMiniGameWidgets();
  RegisterSlotsEvents();
  using kelvo::ComponentRegistry;
  // One name stands for the whole set, because the registrations below run together.
  // RegisterSlotsEvents comes before this check and therefore runs again on repeated calls.
  if (ComponentRegistry::IsRegistered("SlotsController")) return;
  ComponentRegistry::Register<SlotsController>("SlotsController");
  ComponentRegistry::Register<SlotsReel>("SlotsReel");
  ComponentRegistry::Register<SlotsCell>("SlotsCell");
  ComponentRegistry::Register<SlotsSpeed>("SlotsSpeed");
  ComponentRegistry::Register<Theme2SlotsCell>("Theme2SlotsCell");
  ComponentRegistry::Register<Theme2SlotsReel>("Theme2SlotsReel");
  ComponentRegistry::Register<LineItem>("LineItem");
  ComponentRegistry::Register<Theme10_Pointer>("Theme10_Pointer");
}
