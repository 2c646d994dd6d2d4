/*
 * Runs path moves and additive rotations as components on the object they animate. The public
 * starters check their input and hand over to one private starter, which adds the component and
 * stores its settings. From then on the per-frame update waits out the delay, captures the
 * starting pose once, and writes a pose computed from that start and the eased time. Each frame's
 * pose is absolute, so rounding does not build up, but anything else that moved the object in
 * between is overwritten. Finishing, stopping and counting all go by the same stopped flag.
 */
#include "engine/tween/tween.h"

#include <algorithm>
#include <cctype>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/log/log.h"
#include "engine/time/time.h"

namespace kelvo {

namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

constexpr Ease kAllEases[] = {
    Ease::Linear,     Ease::InQuad,       Ease::OutQuad,   Ease::InOutQuad, Ease::InCubic,
    Ease::OutCubic,   Ease::InOutCubic,   Ease::InQuart,   Ease::OutQuart,  Ease::InOutQuart,
    Ease::InSine,     Ease::OutSine,      Ease::InOutSine, Ease::InExpo,    Ease::OutExpo,
    Ease::InOutExpo,  Ease::InBack,       Ease::OutBack,   Ease::InOutBack, Ease::InElastic,
    Ease::OutElastic, Ease::InOutElastic, Ease::InBounce,  Ease::OutBounce, Ease::InOutBounce};

// Indexed by the enumerator's integer value, so the names must follow the order in which Ease
// declares its values. A new ease needs an entry here and one in kAllEases to be found by name.
std::string_view NameOf(Ease ease) {
  static const char* const kNames[] = {"Linear",     "InQuad",       "OutQuad",   "InOutQuad", "InCubic",
                                       "OutCubic",   "InOutCubic",   "InQuart",   "OutQuart",  "InOutQuart",
                                       "InSine",     "OutSine",      "InOutSine", "InExpo",    "OutExpo",
                                       "InOutExpo",  "InBack",       "OutBack",   "InOutBack", "InElastic",
                                       "OutElastic", "InOutElastic", "InBounce",  "OutBounce", "InOutBounce"};
  return kNames[static_cast<int>(ease)];
}

std::string Capped(std::string_view text) {
  constexpr std::size_t kCap = 40;
  return text.size() <= kCap ? std::string(text) : std::string(text.substr(0, kCap)) + "...";
}

}  // namespace

bool ParseEaseName(std::string_view name, Ease& out) {
  if (name.empty()) {
    out = Ease::Linear;
    return true;
  }
  std::string_view bare = name;
  // Strictly longer than four, so "ease" alone is not cut down to nothing and simply fails to
  // match; "easeOutQuad" becomes "OutQuad".
  if (bare.size() > 4 && EqualsIgnoringCase(bare.substr(0, 4), "ease")) bare.remove_prefix(4);
  for (Ease ease : kAllEases) {
    if (EqualsIgnoringCase(bare, NameOf(ease))) {
      out = ease;
      return true;
    }
  }
  return false;
}

Tween* Tween::MoveAlongPath(GameObject* object, TweenArgs args) {
  if (object == nullptr || object->isDestroying()) {
    Log::Warning("Tween.MoveAlongPath: no object");
    return nullptr;
  }
  // Apply reads path.back(), so an empty path must not get past this point.
  if (args.path.empty()) {
    Log::Warning("Tween.MoveAlongPath: the path of " + object->name() + " has no points; nothing moves");
    return nullptr;
  }
  return Start(object, Kind::PathMove, std::move(args));
}

Tween* Tween::RotateAdd(GameObject* object, TweenArgs args) {
  if (object == nullptr || object->isDestroying()) {
    Log::Warning("Tween.RotateAdd: no object");
    return nullptr;
  }
  return Start(object, Kind::RotateAdd, std::move(args));
}

Tween* Tween::Start(GameObject* object, Kind kind, TweenArgs args) {
  Tween* tween = object->AddComponent<Tween>();
  tween->kind_ = kind;
  if (!ParseEaseName(args.easeType, tween->ease_)) {
    Log::Warning("Tween: unknown ease type \"" + Capped(args.easeType) + "\"; " + object->name() + " runs linear");
    tween->ease_ = Ease::Linear;
  }
  tween->delayLeft_ = std::max(args.delay, 0.0f);
  tween->args_ = std::move(args);
  return tween;
}

void Tween::Update() {
  if (stopped_) return;
  float dt = Time::deltaTime();
  if (delayLeft_ > 0.0f) {
    // With 0.01 s left and a frame of 0.016 s, delayLeft_ becomes -0.006, and the animation begins
    // in this frame with 0.006 s already elapsed.
    delayLeft_ -= dt;
    if (delayLeft_ > 0.0f) return;
    dt = -delayLeft_;  // the rest of this frame counts
    delayLeft_ = 0.0f;
  }
  if (!started_) Begin();
  elapsed_ += dt;
  const float t = args_.time > 0.0f ? std::min(elapsed_ / args_.time, 1.0f) : 1.0f;
  Apply(Evaluate(ease_, t));
  Report(args_.onUpdate);
  // The onUpdate handler may have called Stop on this object; the tween then ends here without its
  // end report.
  if (t < 1.0f || stopped_) return;
  // Marked before the report, so an onComplete handler that calls Count or Stop no longer sees
  // this tween.
  stopped_ = true;
  setEnabled(false);
  Report(args_.onComplete);
  Destroy(this);
}

void Tween::Begin() {
  started_ = true;
  Transform* t = transform();
  startPosition_ = args_.isLocal ? t->localPosition() : t->position();
  startRotation_ = args_.isLocal ? t->localRotation() : t->rotation();
  if (kind_ == Kind::PathMove) {
    lengths_.clear();
    float total = 0.0f;
    Vector3 from = startPosition_;
    for (const Vector3& point : args_.path) {
      total += Vector3::Distance(from, point);
      // lengths_[i] is the distance from the start to path[i]: segments of 3 and 4 units give 3
      // and 7.
      lengths_.push_back(total);
      from = point;
    }
  }
  Report(args_.onStart);
}

Vector3 Tween::PointAt(float distance) const {
  Vector3 from = startPosition_;
  float segmentStart = 0.0f;
  for (std::size_t i = 0; i < args_.path.size(); ++i) {
    const float segmentEnd = lengths_[i];
    if (distance <= segmentEnd || i + 1 == args_.path.size()) {
      const float length = segmentEnd - segmentStart;
      // Repeated points make a segment of length 0; taking its end avoids a division by zero.
      const float along = length > 0.0f ? (distance - segmentStart) / length : 1.0f;
      return Vector3::LerpUnclamped(from, args_.path[i], along);
    }
    from = args_.path[i];
    segmentStart = segmentEnd;
  }
  return from;
}

void Tween::Apply(float eased) {
  Transform* t = transform();
  if (kind_ == Kind::PathMove) {
    const float total = lengths_.empty() ? 0.0f : lengths_.back();
    // A path whose points all sit at the start: its last point at the end.
    const Vector3 at = total > 0.0f ? PointAt(total * eased) : (eased >= 1.0f ? args_.path.back() : startPosition_);
    if (args_.isLocal) {
      t->setLocalPosition(at);
    } else {
      t->setPosition(at);
    }
    return;
  }
  // The angles are scaled before the quaternion is built, so turns beyond 360 degrees survive:
  // 1440 at an eased 0.25 is 360. Multiplying the turn on the right applies it about the object's
  // own axes, on the left about the outer ones.
  const Quaternion turn = Quaternion::Euler(args_.amount * eased);
  if (args_.isLocal) {
    t->setLocalRotation(startRotation_ * turn);
  } else {
    t->setRotation(turn * startRotation_);
  }
}

void Tween::Report(const std::optional<TweenReport>& report) const {
  if (!report) return;
  SendMessage(report->target.get(), report->method, report->argument);
}

float Tween::progress() const {
  if (!started_) return 0.0f;
  return args_.time > 0.0f ? std::min(elapsed_ / args_.time, 1.0f) : 1.0f;
}

int Tween::Stop(GameObject* object) {
  if (object == nullptr) return 0;
  int stopped = 0;
  for (const auto& component : object->components()) {
    auto* tween = dynamic_cast<Tween*>(component.get());
    // A tween that has already ended may still be in the component list and must not be counted
    // again.
    if (tween == nullptr || tween->stopped_) continue;
    tween->stopped_ = true;
    tween->setEnabled(false);
    Destroy(tween);
    ++stopped;
  }
  return stopped;
}

int Tween::Count(GameObject* object) {
  if (object == nullptr) return 0;
  int running = 0;
  for (const auto& component : object->components()) {
    const auto* tween = dynamic_cast<const Tween*>(component.get());
    running += tween != nullptr && !tween->stopped_ && !tween->isDestroying() ? 1 : 0;
  }
  return running;
}

}  // namespace kelvo
