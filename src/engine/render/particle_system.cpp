/*
 * Moves a set of particles forward in time and turns them into quads. Update passes the frame's
 * time to Step, which ages and moves the living, then emits new ones through EmitAged;
 * BuildGeometry later reads the same list for drawing. Play must come before stepping by frame,
 * because it seeds the generator, resets the clock and sets the flags that Update and Step test.
 * Random values come from one shared generator state, so the order of draws is part of what a seed
 * reproduces.
 */
#include "engine/render/particle_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/fields.h"
#include "engine/core/transform.h"
#include "engine/random/random.h"
#include "engine/time/time.h"

namespace kelvo {
namespace {

constexpr float kDegrees = 3.14159265358979f / 180.0f;

// A number sets both ends of the range and a pair of numbers sets low and high; a missing value or
// another form leaves the default in place.
void ReadMinMax(const nlohmann::json* value, MinMax& out) {
  if (value == nullptr) return;
  if (value->is_number())
    out = MinMax(value->get<float>());
  else if (value->is_array() && value->size() == 2 && (*value)[0].is_number() && (*value)[1].is_number())
    out = MinMax((*value)[0].get<float>(), (*value)[1].get<float>());
}

}  // namespace

// Copies the settings only. Particles, clock, flags and generator state start at their defaults,
// so a clone is stopped and empty until it is played.
ParticleSystem::ParticleSystem(const ParticleSystem& other)
    : RendererComponent(other),
      main(other.main),
      emission(other.emission),
      shape(other.shape),
      sizeOverLifetime(other.sizeOverLifetime),
      randomSeed(other.randomSeed),
      useAutoRandomSeed(other.useAutoRandomSeed),
      useUnscaledTime(other.useUnscaledTime) {}

float ParticleSystem::Next() {
  // PCG-XSH-RR, 64-bit state, 32-bit output.
  const std::uint64_t old = state_;
  state_ = old * 6364136223846793005ULL + 1442695040888963407ULL;
  const auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
  const auto rot = static_cast<std::uint32_t>(old >> 59u);
  // Rotates right by rot, 0 to 31. The mask turns the left shift into 0 when rot is 0, since
  // shifting a 32-bit value by 32 is undefined.
  const std::uint32_t bits = (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
  // Keeps the top 24 bits, which a float holds exactly. The largest result is 16777215 / 16777216,
  // so 1 is not reached; with all 32 bits, rounding could give 1.
  return static_cast<float>(bits >> 8) / 16777216.0f;
}

// Restarts the clock, delay and carry but keeps living particles, which still count toward
// maxParticles.
void ParticleSystem::Play() {
  if (useAutoRandomSeed) randomSeed = Random::NextBits();
  state_ = 0x853c49e6748fea9bULL ^ (static_cast<std::uint64_t>(randomSeed) * 0x9e3779b97f4a7c15ULL);
  Next();
  // The clamp matters because a negative limit cast to size_t would ask for an enormous
  // reservation.
  particles_.reserve(static_cast<std::size_t>(std::max(0, main.maxParticles)));
  playing_ = true;
  emitting_ = true;
  time_ = 0;
  delayLeft_ = std::max(0.0f, main.startDelay);
  emitCarry_ = 0;
}

// With particles left, playing_ stays true so that Step keeps moving them; Step clears it once the
// last has died.
void ParticleSystem::Stop(bool clear) {
  emitting_ = false;
  if (clear) Clear();
  if (particles_.empty()) playing_ = false;
}

void ParticleSystem::Clear() { particles_.clear(); }

void ParticleSystem::Emit(int count) { EmitAged(count, 0); }

void ParticleSystem::EmitAged(int count, float age) {
  // Requests beyond the limit are cut, not queued: with a limit of 1000 and 990 alive, a count of
  // 20 emits 10.
  const int room = std::max(0, main.maxParticles - particleCount());
  count = std::min(count, room);
  for (int i = 0; i < count; ++i) {
    Particle p;
    const float around = Next() * 2 * 3.14159265358979f;
    // Draws a number even with the shape disabled, while the radius below draws only when it is
    // enabled. Adding, removing or reordering draws changes what a given seed produces.
    const float spread = (shape.enabled ? shape.angle : 0) * kDegrees * Next();
    // The square root spreads births evenly over the disc's area: a draw of 0.25 gives half the
    // radius, and that inner circle holds a quarter of the area.
    const float radius = shape.enabled ? shape.radius * std::sqrt(Next()) : 0;
    const Vector3 direction(std::sin(spread) * std::cos(around), std::cos(spread), std::sin(spread) * std::sin(around));
    p.position = Vector3(radius * std::cos(around), 0, radius * std::sin(around));
    p.velocity = direction * Pick(main.startSpeed);
    // The lower bound keeps the lifetime above zero, as BuildGeometry divides by it.
    p.lifetime = std::max(1e-3f, Pick(main.startLifetime));
    p.size = Pick(main.startSize);
    p.color = main.startColor;
    // Born `age` seconds ago (a burst inside a step): already moved on.
    p.age = std::min(age, p.lifetime * 0.999f);
    p.position += p.velocity * p.age;
    particles_.push_back(p);
  }
}

void ParticleSystem::Step(float delta) {
  if (delta <= 0) return;
  // Age and move; the dead are swapped out (order is not kept).
  for (std::size_t i = 0; i < particles_.size();) {
    Particle& p = particles_[i];
    p.age += delta;
    if (p.age >= p.lifetime) {
      // The index stays put here, so the particle moved in from the back is itself aged and moved
      // in this step.
      p = particles_.back();
      particles_.pop_back();
      continue;
    }
    // Velocity changes before position, so the move already uses the new speed: with modifier 1
    // and a delta of 0.1, y speed drops by 0.981.
    p.velocity.y -= main.gravityModifier * 9.81f * delta;
    p.position += p.velocity * delta;
    ++i;
  }
  if (!emitting_) {
    if (particles_.empty()) playing_ = false;
    return;
  }
  // The delay holds back emission only; the particles above have already moved. Time beyond its
  // end is kept: with 0.1 left and a delta of 0.25, emission runs for 0.15.
  if (delayLeft_ > 0) {
    delayLeft_ -= delta;
    if (delayLeft_ > 0) return;
    delta = -delayLeft_;
    delayLeft_ = 0;
  }
  const float before = time_;
  time_ += delta;
  if (emission.enabled) {
    for (const Burst& burst : emission.bursts) {
      // A burst is due when the clock passes it in this step: going from 0.99 to 1.02 fires one
      // set at 1, with an age of 0.02.
      if ((before < burst.time || (before == 0 && burst.time == 0)) && burst.time <= time_) {
        EmitAged(burst.count, time_ - burst.time);
      }
    }
    // The fraction carries over so that low rates still emit: 10 per second at steps of 1/30 adds
    // about 0.33 each time, or one particle roughly every third step.
    emitCarry_ += emission.rateOverTime * delta;
    const int whole = static_cast<int>(emitCarry_);
    emitCarry_ -= static_cast<float>(whole);
    Emit(whole);
  }
  if (time_ >= main.duration) {
    // Wrapping keeps the overshoot, so 5.02 with a duration of 5 becomes 0.02. A duration of 0
    // ends emission even when looping, which also avoids fmod by zero.
    if (main.loop && main.duration > 0) {
      time_ = std::fmod(time_, main.duration);
    } else {
      emitting_ = false;
    }
  }
}

// Starts a stopped system first. A time of 0.05 runs as one step of 1/30 and a shorter one for the
// rest.
void ParticleSystem::Simulate(float seconds) {
  if (!playing_) Play();
  while (seconds > 0) {
    const float step = std::min(seconds, 1.0f / 30.0f);
    Step(step);
    seconds -= step;
  }
}

void ParticleSystem::Start() {
  if (main.playOnAwake && !playing_) Play();
  started_ = true;
}

void ParticleSystem::Update() {
  if (!playing_) return;
  Step(useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime());
}

std::shared_ptr<Material> ParticleSystem::partMaterial(int) const {
  const auto& drawing = drawingMaterials();
  return drawing.empty() ? nullptr : drawing.front();
}

// Corners are offset along the object's local x and y before the transform, so its rotation and
// scale also act on the quads. Each particle appends four vertices, starting at the lower left and
// going through the upper left.
void ParticleSystem::BuildGeometry(int, std::vector<Vertex>& out) {
  if (particles_.empty()) return;
  const Matrix4x4 toWorld = transform()->localToWorldMatrix();
  out.reserve(particles_.size() * 4);
  for (const Particle& p : particles_) {
    float size = p.size;
    if (sizeOverLifetime.enabled && !sizeOverLifetime.size.keys().empty()) {
      size *= sizeOverLifetime.size.Evaluate(p.age / p.lifetime);
    }
    const float h = size / 2;
    const Vector3 c = p.position;
    out.push_back({toWorld.MultiplyPoint3x4(Vector3(c.x - h, c.y - h, c.z)), {0, 0}, p.color});
    out.push_back({toWorld.MultiplyPoint3x4(Vector3(c.x - h, c.y + h, c.z)), {0, 1}, p.color});
    out.push_back({toWorld.MultiplyPoint3x4(Vector3(c.x + h, c.y + h, c.z)), {1, 1}, p.color});
    out.push_back({toWorld.MultiplyPoint3x4(Vector3(c.x + h, c.y - h, c.z)), {1, 0}, p.color});
  }
}

void ParticleSystem::ReadFields(const Fields& fields) {
  RendererComponent::ReadFields(fields);
  if (const nlohmann::json* m = fields.Get("main"); m != nullptr && m->is_object()) {
    main.duration = m->value("duration", main.duration);
    main.loop = m->value("loop", main.loop);
    main.startDelay = m->value("startDelay", main.startDelay);
    ReadMinMax(m->contains("startLifetime") ? &(*m)["startLifetime"] : nullptr, main.startLifetime);
    ReadMinMax(m->contains("startSpeed") ? &(*m)["startSpeed"] : nullptr, main.startSpeed);
    ReadMinMax(m->contains("startSize") ? &(*m)["startSize"] : nullptr, main.startSize);
    if (m->contains("startColor")) from_json((*m)["startColor"], main.startColor);
    main.gravityModifier = m->value("gravityModifier", main.gravityModifier);
    main.maxParticles = m->value("maxParticles", main.maxParticles);
    main.playOnAwake = m->value("playOnAwake", main.playOnAwake);
  }
  if (const nlohmann::json* e = fields.Get("emission"); e != nullptr && e->is_object()) {
    emission.enabled = e->value("enabled", emission.enabled);
    emission.rateOverTime = e->value("rateOverTime", emission.rateOverTime);
    if (e->contains("bursts") && (*e)["bursts"].is_array()) {
      for (const auto& b : (*e)["bursts"]) {
        if (b.is_object()) emission.bursts.push_back({b.value("time", 0.0f), b.value("count", 0)});
      }
    }
  }
  if (const nlohmann::json* s = fields.Get("shape"); s != nullptr && s->is_object()) {
    shape.enabled = s->value("enabled", shape.enabled);
    shape.angle = s->value("angle", shape.angle);
    shape.radius = s->value("radius", shape.radius);
  }
  if (const nlohmann::json* s = fields.Get("sizeOverLifetime"); s != nullptr && s->is_object()) {
    // Giving this object at all switches the module on unless it says otherwise.
    sizeOverLifetime.enabled = s->value("enabled", true);
    std::vector<Keyframe> keys;
    if (s->contains("keys") && (*s)["keys"].is_array()) {
      for (const auto& k : (*s)["keys"]) {
        if (k.is_array() && k.size() == 2 && k[0].is_number() && k[1].is_number()) {
          keys.push_back(Keyframe{k[0].get<float>(), k[1].get<float>(), 0, 0});
        }
      }
    }
    // Straight lines between the keys: each tangent is its segment's slope.
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
      const float span = keys[i + 1].time - keys[i].time;
      // Keys (0, 1) and (0.5, 0) give a slope of -2. Two keys at the same time get 0 instead of a
      // division by zero.
      const float slope = span > 0 ? (keys[i + 1].value - keys[i].value) / span : 0;
      keys[i].outTangent = slope;
      keys[i + 1].inTangent = slope;
    }
    sizeOverLifetime.size = AnimationCurve(std::move(keys));
  }
  int seed = 0;
  if (fields.Read("randomSeed", seed)) {
    randomSeed = static_cast<std::uint32_t>(seed);
    // A given seed turns automatic seeding off, as Play would otherwise overwrite it. The explicit
    // field is read afterwards and can turn it back on.
    useAutoRandomSeed = false;
  }
  fields.Read("useAutoRandomSeed", useAutoRandomSeed);
  fields.Read("useUnscaledTime", useUnscaledTime);
}

}  // namespace kelvo
