/*
 * Holds the behaviour of four independent scene components and registers them by name for the
 * component registry. They reach other objects through handles and skip the work of a handle that
 * gives null, so a partly wired scene still runs. The crash line redraws from its point list, the
 * bomb effect collects its tweens once and restarts them on a trigger, the wheel pointer switches
 * between following the wheel and a return tween, and the icon slot builds a name index before it
 * shows anything.
 */
#include "slots/MiniGameWidgets.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/anim/animation.h"
#include "engine/assets/component_registry.h"
#include "engine/audio/audio_source.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/log/log.h"
#include "engine/math/mathf.h"
#include "engine/render/renderer_component.h"
#include "engine/tween/tween.h"
#include "toolkit/UIAtlas.h"
#include "toolkit/UILabel.h"
#include "toolkit/UISprite.h"
#include "toolkit/UITweener.h"
#include "ui/FrameAnimPlayer.h"
#include "ui/MultiLanguageUtil.h"
#include "ui/TweenUtil.h"
#include "ui/UITools.h"

using kelvo::Vector3;

// --- CrashLiner -------------------------------------------------------------------

void CrashLiner::OnEnable() {
  if (looked_) return;
  // Set before the search, so an object without a line renderer is not searched again on later
  // enables. Points are still collected then, but nothing is drawn.
  looked_ = true;
  if (auto* line = GetComponent<kelvo::LineRenderer>()) lineRenderer = line->handle<kelvo::LineRenderer>();
}

void CrashLiner::AddListPoint(float x, float y) {
  // Only the last point is compared, and exactly, so a repeated sample adds nothing while a return
  // to an earlier point is kept.
  if (!resultList.empty() && resultList.back().x == x && resultList.back().y == y) return;
  resultList.emplace_back(x, y, -1.0f);
  ReRenderLiner();
}

void CrashLiner::ClearLinerData() {
  resultList.clear();
  ReRenderLiner();
}

// Replaces the list with 20 evenly spaced points. From (0, 0) to (10, 4) the steps are 0.5 and
// 0.2, so the first point is (0.5, 0.2) and the last about (10, 4); the start itself is not in the
// list. Equal x values leave the old line as it is.
void CrashLiner::GenerateListPoint(const kelvo::Vector3& s, const kelvo::Vector3& e) {
  if (e.x == s.x) return;
  resultList.clear();
  const float stepX = std::fabs(e.x - s.x) / 20.0f;
  const float stepY = std::fabs(e.y - s.y) / 20.0f;
  float x = s.x, y = s.y;
  for (int k = 1; k <= 20; ++k) {
    x += stepX;
    y += stepY;
    resultList.emplace_back(x, y, -1.0f);
  }
  ReRenderLiner();
}

void CrashLiner::ReRenderLiner() {
  kelvo::LineRenderer* line = lineRenderer.get();
  if (line == nullptr) return;
  line->startWidth = 0.2f;
  line->endWidth = 0.2f;
  // The count is set for every size, so that an emptied list also empties the drawn line.
  // Positions are handed over from two points on, the fewest that form a segment.
  line->setPositionCount(static_cast<int>(resultList.size()));
  if (resultList.size() >= 2) line->SetPositions(resultList);
}

// --- ZhaDanCtr --------------------------------------------------------------------

void ZhaDanCtr::Awake() {
  if (FrameAnimPlayer* player = eap.get()) player->gameObject()->SetActive(false);
  for (const auto& object : tweenAnim) {
    if (!object.alive()) continue;
    object->SetActive(false);
    for (kelvo::gui::UITweener* tween : object->GetComponents<kelvo::gui::UITweener>()) {
      allTweens.push_back(tween->handle<kelvo::gui::UITweener>());
    }
  }
}

void ZhaDanCtr::TriggerCallBack() {
  if (FrameAnimPlayer* player = eap.get()) {
    player->gameObject()->SetActive(true);
    player->Play();
  }
  if (kelvo::Animation* legacy = anim.get()) {
    const auto states = legacy->states();
    // Only the first state is played, and front() needs the list to have one.
    if (!states.empty()) legacy->Play(states.front()->name());
  }
  for (const auto& handle : allTweens) {
    kelvo::gui::UITweener* tween = handle.get();
    if (tween == nullptr) continue;
    // The object was hidden in Awake, so it is shown before its tween is rewound and played.
    // Rewinding lets the effect be triggered again after an earlier run.
    tween->gameObject()->SetActive(true);
    tween->ResetToBeginning();
    tween->PlayForward();
  }
}

void ZhaDanCtr::ReadFields(const kelvo::Fields& fields) {
  if (kelvo::GameObject* object = fields.Ref("eap")) {
    if (auto* player = object->GetComponent<FrameAnimPlayer>()) eap = player->handle<FrameAnimPlayer>();
  }
  if (kelvo::GameObject* object = fields.Ref("anim")) {
    if (auto* legacy = object->GetComponent<kelvo::Animation>()) anim = legacy->handle<kelvo::Animation>();
  }
}

// --- UIPointer --------------------------------------------------------------------

void UIPointer::OnTriggerEnter2D(kelvo::BoxCollider* other) {
  if (other == nullptr || other->gameObject()->name() != "Plug") return;
  // A return tween from the previous peg may still be running. It is stopped before the angles are
  // stored, otherwise it would keep turning the pointer against Update.
  TweenUtil::CleanAllTween(gameObject());
  kelvo::Tween::Stop(gameObject());
  // These two angles are the base Update measures from until the pointer leaves the peg.
  if (kelvo::Transform* w = wheel.get()) wheelRotation = w->localEulerAngles();
  pointerRotation = transform()->localEulerAngles();
  enterCollision = true;
  exitCollision = false;
  if (kelvo::AudioSource* sound = wheelPointClickSound.get()) sound->Play();
}

void UIPointer::OnTriggerExit2D(kelvo::BoxCollider* other) {
  if (other == nullptr || other->gameObject()->name() != "Plug") return;
  // Back to no rotation the short way, as the theme's wheel pointer does.
  const Vector3 angles = transform()->localEulerAngles();
  // DeltaAngle turns an angle such as 350 into -10, so the tween covers 10 degrees to reach 0 and
  // not 350.
  TweenUtil::Rotation(gameObject(), kelvo::Mathf::DeltaAngle(0, angles.x), kelvo::Mathf::DeltaAngle(0, angles.y),
                      kelvo::Mathf::DeltaAngle(0, angles.z), 0, 0, 0, 0.1f);
  // Ends the following in Update, which would otherwise overwrite the tween's rotation each frame.
  enterCollision = false;
  exitCollision = true;
}

void UIPointer::Update() {
  if (!enterCollision) return;
  kelvo::Transform* w = wheel.get();
  if (w == nullptr) return;
  // The pointer turns against the wheel's change since contact, scaled by multi. With the pointer
  // stored at 0, the wheel going from 30 to 40 and multi 2, z is 0 - (40 - 30) * 2 = -20.
  const float z = pointerRotation.z - (std::fabs(w->localEulerAngles().z) - std::fabs(wheelRotation.z)) * multi;
  UITools::SetRotation3(gameObject(), pointerRotation.x, pointerRotation.y, z);
}

void UIPointer::ReadFields(const kelvo::Fields& fields) {
  if (kelvo::GameObject* object = fields.Ref("wheel")) wheel = object->transform()->handle<kelvo::Transform>();
  if (kelvo::GameObject* object = fields.Ref("wheelPointClickSound")) {
    if (auto* source = object->GetComponent<kelvo::AudioSource>()) {
      wheelPointClickSound = source->handle<kelvo::AudioSource>();
    }
  }
  fields.Read("multi", multi);
}

// --- PlayerBagIconManager -------------------------------------------------------

namespace {

// Look of one bet-ticket kind: the label text for "pt", "es" and other languages, the ticket's
// sprite name, and colours as red, green and blue from 0 to 255. There is no top colour for the
// value label, which keeps its own.
struct TicketKind {
  const char* type;
  const char* pt;
  const char* es;
  const char* other;
  const char* sprite;
  int kindTop[3], kindBottom[3], valueBottom[3], valueOutline[3];
};

// SetIconData compares type as text and takes the first match, so each type should appear once.
constexpr TicketKind kTicketKinds[] = {
    {"-1",
     "PARA ROLETA",
     "PARA RULETA",
     "FOR WHEEL",
     "TV-icon-roleta",
     {177, 222, 255},
     {89, 162, 240},
     {120, 194, 255},
     {12, 54, 103}},
    {"11",
     "PARA BINGO",
     "PARA BINGO",
     "FOR BINGO",
     "TV-icon-bingo",
     {194, 179, 255},
     {158, 138, 255},
     {161, 140, 255},
     {12, 10, 113}},
    {"12",
     "PARA CRASH",
     "PARA CRASH",
     "FOR CRASH",
     "TV-icon-crash",
     {237, 183, 255},
     {197, 107, 255},
     {184, 140, 236},
     {56, 11, 116}},
    {"13",
     "PARA BICHO",
     "PARA BICHO",
     "FOR BICHO",
     "TV-icon-bicho",
     {135, 255, 150},
     {67, 246, 74},
     {90, 238, 87},
     {9, 65, 9}},
    {"14",
     "PARA DOUBLE",
     "PARA DOUBLE",
     "FOR DOUBLE",
     "TV-icon-double",
     {207, 210, 255},
     {132, 135, 237},
     {170, 152, 255},
     {33, 35, 96}},
    {"15",
     "PARA SLOTS",
     "PARA SLOTS",
     "FOR SLOTS",
     "TV-icon-slots",
     {229, 185, 157},
     {255, 170, 98},
     {255, 162, 96},
     {115, 55, 14}},
};

// Scales 0 to 255 down to 0 to 1 with full opacity: 177 becomes about 0.694 and 255 becomes 1.
kelvo::Color Rgb(const int (&c)[3]) { return kelvo::Color(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1.0f); }

// Limits logged text to 60 bytes plus three dots; a text of exactly 60 is left whole.
std::string Capped(const std::string& text) { return text.size() > 60 ? text.substr(0, 60) + "..." : text; }

}  // namespace

void PlayerBagIconManager::OnEnable() {
  if (!isInit) Init();
}

// Maps every sprite name in a child's atlas to that child, so one child can serve many icons. Two
// children whose atlases share a name, as when both use the same atlas, end the set-up with false,
// before the ticket's labels and sprite are looked up.
bool PlayerBagIconManager::Init() {
  // Set first, so a set-up that stopped early is not tried again by the other methods.
  isInit = true;
  spriteDic.clear();
  for (int i = 0; i < transform()->childCount(); ++i) {
    kelvo::Transform* child = transform()->GetChild(i);
    auto* sprite = child->gameObject()->GetComponent<kelvo::gui::UISprite>();
    if (sprite == nullptr) continue;
    sprite->setDepth(mDepth);
    if (sprite->atlas() == nullptr) continue;
    for (const auto& entry : sprite->atlas()->spriteList()) {
      if (!spriteDic.emplace(entry.name, child->handle<kelvo::Transform>()).second) {
        kelvo::Log::Error("PlayerBagIconManager: the sprite name \"" + entry.name +
                          "\" belongs to two icons; the set-up stops");
        return false;
      }
    }
  }
  valueLabel = nullptr;
  typeLabel = nullptr;
  betTicketSpr = nullptr;
  if (auto* label = UITools::GetUIComponent<kelvo::gui::UILabel>("Icon_betticket/ValueLabel", gameObject())) {
    valueLabel = label->handle<kelvo::gui::UILabel>();
    // Labels sit ten depths above the icons: 15 with the default mDepth of 5.
    label->setDepth(mDepth + 10);
  }
  if (auto* label = UITools::GetUIComponent<kelvo::gui::UILabel>("Icon_betticket/TypeLabel", gameObject())) {
    typeLabel = label->handle<kelvo::gui::UILabel>();
    label->setDepth(mDepth + 10);
  }
  if (auto* sprite = UITools::GetUIComponent<kelvo::gui::UISprite>("Icon_betticket", gameObject())) {
    betTicketSpr = sprite->handle<kelvo::gui::UISprite>();
  }
  return true;
}

void PlayerBagIconManager::ChangeDepth(int depth) {
  if (!isInit) Init();
  for (int i = 0; i < transform()->childCount(); ++i) {
    if (auto* sprite = transform()->GetChild(i)->gameObject()->GetComponent<kelvo::gui::UISprite>())
      sprite->setDepth(depth);
  }
  if (kelvo::gui::UILabel* label = valueLabel.get()) label->setDepth(depth + 10);
  if (kelvo::gui::UILabel* label = typeLabel.get()) label->setDepth(depth + 10);
}

// Only direct children are switched off; anything nested below them disappears with its parent.
void PlayerBagIconManager::HideAll() {
  for (int i = 0; i < transform()->childCount(); ++i) transform()->GetChild(i)->gameObject()->SetActive(false);
}

void PlayerBagIconManager::SetIconName(const std::string& name) {
  if (!isInit) Init();
  HideAll();
  // Everything is hidden by now, so an unknown name leaves the slot empty.
  auto it = spriteDic.find(name);
  if (it == spriteDic.end() || !it->second.alive()) return;
  it->second->gameObject()->SetActive(true);
  // The child may still show another name from its atlas, so the requested one is set each time.
  if (auto* sprite = it->second->gameObject()->GetComponent<kelvo::gui::UISprite>()) sprite->setSpriteName(name);
}

void PlayerBagIconManager::SetIconData(const std::string& ticketJson, const std::string& iconName) {
  if (!isInit) Init();
  if (ticketJson.empty()) {
    if (!iconName.empty())
      SetIconName(iconName);
    else
      HideAll();
    return;
  }
  // With exceptions turned off, a failed parse gives a discarded value, which is not an object and
  // so fails the check below. That check tests contains before the brackets, because reading a
  // missing key of a const object is undefined.
  const nlohmann::json ticket = nlohmann::json::parse(ticketJson, nullptr, false);
  if (!ticket.is_object() || !ticket.contains("type") || !ticket.contains("value") || !ticket["type"].is_string() ||
      !ticket["value"].is_string()) {
    kelvo::Log::Error("PlayerBagIconManager.SetIconData: the ticket is not {\"type\": text, \"value\": text}: " +
                      Capped(ticketJson));
    return;
  }
  // Hiding waits until the ticket has passed the check, which is what keeps the slot unchanged for
  // a bad one.
  HideAll();
  if (kelvo::gui::UISprite* sprite = betTicketSpr.get()) sprite->gameObject()->SetActive(true);
  const std::string language = MultiLanguageUtil::StoredLanguage();
  std::string value = ticket["value"].get<std::string>();
  // Portuguese uses a decimal comma, so "1.50" is shown as "1,50".
  if (language == "pt") std::replace(value.begin(), value.end(), '.', ',');
  if (kelvo::gui::UILabel* label = valueLabel.get()) label->setText(value);
  const std::string type = ticket["type"].get<std::string>();
  const auto kind = std::find_if(std::begin(kTicketKinds), std::end(kTicketKinds),
                                 [&type](const TicketKind& k) { return type == k.type; });
  // An unknown type still shows the ticket with its value, but the kind text, colours and sprite
  // stay as they were.
  if (kind == std::end(kTicketKinds)) return;
  if (kelvo::gui::UILabel* label = typeLabel.get()) {
    label->setText(language == "pt" ? kind->pt : language == "es" ? kind->es : kind->other);
    label->setGradient(Rgb(kind->kindTop), Rgb(kind->kindBottom));
  }
  if (kelvo::gui::UILabel* label = valueLabel.get()) {
    label->setGradient(label->gradientTop(), Rgb(kind->valueBottom));
    label->setEffectColor(Rgb(kind->valueOutline));
  }
  if (kelvo::gui::UISprite* sprite = betTicketSpr.get()) sprite->setSpriteName(kind->sprite);
}

// Init applies mDepth, so the field has to be read before the first enable to take effect there.
void PlayerBagIconManager::ReadFields(const kelvo::Fields& fields) { fields.Read("mDepth", mDepth); }

void RegisterMiniGameWidgets() {
  // The four are registered together, so the first name answers for all of them and a repeated
  // call does nothing.
  if (kelvo::ComponentRegistry::IsRegistered("CrashLiner")) return;
  kelvo::ComponentRegistry::Register<CrashLiner>("CrashLiner");
  kelvo::ComponentRegistry::Register<ZhaDanCtr>("ZhaDanCtr");
  kelvo::ComponentRegistry::Register<UIPointer>("UIPointer");
  kelvo::ComponentRegistry::Register<PlayerBagIconManager>("PlayerBagIconManager");
}
