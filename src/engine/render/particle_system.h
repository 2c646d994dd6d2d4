#pragma once
// ParticleSystem: emits, moves and draws particles on its object (a
// renderer: its material draws every particle as one quad facing the
// camera). Particles live in the object's local space and are drawn through
// its transform.
//
// Modules (fields grouped the way scripts see them):
// * main: duration (s), loop, startDelay, startLifetime, startSpeed,
//   startSize (each a constant or a random range between two constants),
//   startColor, gravityModifier (local units per s² pulling -y),
//   maxParticles, playOnAwake.
// * emission: rateOverTime (particles per s), bursts (time, count).
// * shape: a cone around local +y: angle (degrees from the axis), radius of
//   the base circle.
// * sizeOverLifetime: when enabled, the size is multiplied by the curve at
//   age / lifetime (0..1).
//
// Randomness comes from the system's own generator: seeded with randomSeed,
// or, with useAutoRandomSeed, from the engine's Random at every Play. The
// same seed gives the same particles on every run. Once playing, updates
// allocate nothing (particles are kept in place, maxParticles reserved at
// Play). Time is the scaled frame time (useUnscaledTime: the unscaled one).
// Main thread.

#include <cstdint>
#include <vector>

#include "engine/math/animation_curve.h"
#include "engine/math/color.h"
#include "engine/math/vector3.h"
#include "engine/render/renderer_component.h"

namespace kelvo {

// A constant, or a random value between min and max.
struct MinMax {
  float min = 0;
  float max = 0;
  MinMax() = default;
  MinMax(float constant) : min(constant), max(constant) {}  // NOLINT: a constant converts
  MinMax(float low, float high) : min(low), max(high) {}
};

class ParticleSystem : public RendererComponent {
 public:
  struct MainModule {
    float duration = 5;
    bool loop = true;
    float startDelay = 0;
    MinMax startLifetime = 5;
    MinMax startSpeed = 5;
    MinMax startSize = 1;
    Color startColor = Color::white();
    float gravityModifier = 0;
    int maxParticles = 1000;
    bool playOnAwake = true;
  };
  struct Burst {
    float time = 0;
    int count = 0;
  };
  struct EmissionModule {
    bool enabled = true;
    float rateOverTime = 10;
    std::vector<Burst> bursts;
  };
  struct ShapeModule {
    bool enabled = true;
    float angle = 25;
    float radius = 1;
  };
  struct SizeOverLifetimeModule {
    bool enabled = false;
    AnimationCurve size;
  };
  struct Particle {
    Vector3 position;
    Vector3 velocity;
    float age = 0;
    float lifetime = 1;
    float size = 1;
    Color color = Color::white();
  };

  ParticleSystem() = default;
  ParticleSystem(const ParticleSystem& other);
  std::unique_ptr<Component> Clone() const override { return std::make_unique<ParticleSystem>(*this); }

  MainModule main;
  EmissionModule emission;
  ShapeModule shape;
  SizeOverLifetimeModule sizeOverLifetime;
  std::uint32_t randomSeed = 0;
  bool useAutoRandomSeed = true;
  bool useUnscaledTime = false;

  void Play();
  // Stops emitting; living particles finish their lives (or are cleared).
  void Stop(bool clear = false);
  void Clear();
  // Emits `count` particles now (up to maxParticles).
  void Emit(int count);
  // Advances by `seconds` in fixed steps of at most 1/30 s (tools and tests).
  void Simulate(float seconds);
  bool isPlaying() const { return playing_; }
  bool isEmitting() const { return playing_ && emitting_; }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  const std::vector<Particle>& particles() const { return particles_; }
  // Seconds since Play, within the current cycle.
  float time() const { return time_; }

  void ReadFields(const Fields& fields) override;

 protected:
  void Start() override;
  void Update() override;
  void BuildGeometry(int part, std::vector<Vertex>& out) override;
  int partCount() const override { return 1; }
  std::shared_ptr<Material> partMaterial(int part) const override;

 private:
  void Step(float delta);
  void EmitAged(int count, float age);
  float Next();  // [0, 1)
  float Pick(const MinMax& range) { return range.min + (range.max - range.min) * Next(); }

  std::vector<Particle> particles_;
  std::uint64_t state_ = 0x853c49e6748fea9bULL;
  bool playing_ = false;
  bool emitting_ = false;
  bool started_ = false;
  float time_ = 0;
  float delayLeft_ = 0;
  float emitCarry_ = 0;
};

}  // namespace kelvo
