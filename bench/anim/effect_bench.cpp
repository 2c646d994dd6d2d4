// A skeleton and 200 particles on a UI screen, against the 33 ms frame
// budget (30 frames per second): the median frame time of Player::Step
// (null path: updates, routines, the draw list, batching; nothing drawn) and
// its share of the budget, and the heap allocations per frame of the
// skeleton and particle updates once warm (counted by a global operator new
// of this program). Five rounds; min / median / max of the rounds' medians.
// See bench/README.md.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/anim/skeleton_animation.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/core/transform.h"
#include "engine/log/log.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/render/screen.h"
#include "engine/time/time.h"
#include "toolkit/UIPanel.h"
#include "toolkit/UIRoot.h"
#include "ui/EffectWidgets.h"
#include "ui/SpineWidgets.h"

namespace {
// Atomic because operator new may run on any thread. It is never reset, so a count for a stretch
// of code is the difference of two loads.
std::atomic<long long> allocations{0};
}  // namespace

// Replaces the global allocator for the whole program, and the default new[] forwards here too.
// Direct malloc calls and over-aligned news do not pass through and are not counted. A size of 0
// becomes 1 because malloc(0) may return null, which would be taken for exhausted memory.
void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// Memory from the operator new above comes from malloc, so both forms of delete must hand it to
// free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using kelvo::GameObject;
constexpr double kBudgetMs = 1000.0 / 30.0;
constexpr int kBones = 24;

// A chain of 24 bones, each with a slot and a region; one looping animation
// rotates, moves and scales every bone and fades every slot.
std::string SkeletonJson() {
  std::string bones, slots, attachments, timelines, slotTimelines;
  // One pass adds an entry to all five lists, with a comma before every entry but the first. Bone
  // 0 becomes {"name": "b0"}; bone 1 becomes {"name": "b1", "parent": "b0", "x": 12}, so a parent
  // always stands before its child.
  for (int i = 0; i < kBones; ++i) {
    const std::string name = "b" + std::to_string(i);
    bones += std::string(i ? "," : "") + "{\"name\": \"" + name + "\"" +
             (i ? ", \"parent\": \"b" + std::to_string(i - 1) + "\", \"x\": 12" : std::string()) + "}";
    slots += std::string(i ? "," : "") + "{\"name\": \"s" + std::to_string(i) + "\", \"bone\": \"" + name +
             "\", \"attachment\": \"r\"}";
    attachments +=
        std::string(i ? "," : "") + "\"s" + std::to_string(i) + "\": {\"r\": {\"width\": 10, \"height\": 10}}";
    timelines += std::string(i ? "," : "") + "\"" + name +
                 "\": {\"rotate\": [[0, 0], [0.5, 15], [1, 0]], \"translate\": [[0, 0, 0], [1, 2, 3]], "
                 "\"scale\": [[0, 1, 1], [1, 1.2, 0.8]]}";
    slotTimelines += std::string(i ? "," : "") + "\"s" + std::to_string(i) +
                     "\": {\"color\": [[0, 1, 1, 1, 1], [1, 1, 0.5, 0.5, 0.5]]}";
  }
  // The name "wave" must match the one Build passes to SetAnimation, and the region "r" is the
  // attachment named by every slot.
  return "{\"atlas\": {\"regions\": {\"r\": [0, 0, 4, 4]}}, \"bones\": [" + bones + "], \"slots\": [" + slots +
         "], \"attachments\": {" + attachments + "}, \"animations\": {\"wave\": {\"bones\": {" + timelines +
         "}, \"slots\": {" + slotTimelines + "}}}}";
}

// Borrowed pointers to components of the scene objects; nothing here deletes them, and main builds
// a fresh pair each round.
struct Scene {
  kelvo::SkeletonAnimation* skeleton = nullptr;
  kelvo::ParticleSystem* particles = nullptr;
};

Scene Build() {
  GameObject* rootObject = GameObject::Create("UIRoot");
  rootObject->setLayer(5);
  rootObject->AddComponent<kelvo::gui::UIRoot>();
  auto* camera = GameObject::Create("Camera", rootObject->transform())->AddComponent<kelvo::Camera>();
  // The mask 1 << 5 = 32 selects layer 5, the layer given to the root, the panel, the hero and the
  // burst. Change the number in all of these places together.
  camera->setCullingMask(1u << 5);
  GameObject* panel = GameObject::Create("Panel", rootObject->transform());
  panel->setLayer(5);
  panel->AddComponent<kelvo::gui::UIPanel>();

  Scene scene;
  GameObject* hero = GameObject::Create("hero", panel->transform());
  hero->setLayer(5);
  // The object stays inactive until its skeleton data and widget are in place; the animation
  // starts only after it is active again.
  hero->SetActive(false);
  scene.skeleton = hero->AddComponent<kelvo::SkeletonAnimation>();
  std::string error;
  auto data = kelvo::SkeletonData::FromJson(SkeletonJson(), nullptr, &error);
  // Failure shows as null data with the reason in error. The program stops with status 1, since
  // figures without the skeleton would mean nothing.
  if (!data) {
    std::fprintf(stderr, "bench: bad skeleton data: %s\n", error.c_str());
    std::exit(1);
  }
  scene.skeleton->SetData(data);
  hero->AddComponent<SpineWidget>()->setDepth(2);
  hero->SetActive(true);
  scene.skeleton->SetAnimation(0, "wave", true);

  GameObject* burst = GameObject::Create("burst", panel->transform());
  burst->setLayer(5);
  burst->SetActive(false);
  scene.particles = burst->AddComponent<kelvo::ParticleSystem>();
  // A fixed seed in place of an automatic one, so that rounds are comparable.
  scene.particles->useAutoRandomSeed = false;
  scene.particles->randomSeed = 1;
  // The cap sets the particle count: 150 per second living 2 s would come to 300. 200 are emitted
  // after about 1.33 s, or 40 steps of 1/30 s, well inside the 120 warm-up steps.
  scene.particles->main.maxParticles = 200;
  scene.particles->main.startLifetime = 2;
  scene.particles->main.startSpeed = kelvo::MinMax(50, 150);
  scene.particles->main.startSize = kelvo::MinMax(4, 12);
  scene.particles->emission.rateOverTime = 150;
  scene.particles->sizeOverLifetime.enabled = true;
  scene.particles->sizeOverLifetime.size = kelvo::AnimationCurve({{0, 0.5f, 1, 1}, {1, 1.5f, 1, 1}});
  burst->SetActive(true);
  return scene;
}

// Sorts its own copy, so the caller's order stays. The input must not be empty. For an even count
// it takes the upper middle: index 150 of 300 samples.
double MedianMs(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // Only the first argument is looked at; anything else gives the full run.
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  const int frames = quick ? 30 : 300;
  kelvo::Log::SetEnabled(false);
  kelvo::Time::UseDeterministicClock();
  kelvo::Screen::SetSize(1280, 720);
  RegisterEffectWidgets();
  kelvo::gui::UIPanel::InstallRenderer();
  std::vector<double> stepMedians, updateAllocations, frameAllocations, liveParticles, drawnVertices;
  for (int round = 0; round < 5; ++round) {
    Scene scene = Build();
    for (int i = 0; i < 120; ++i) kelvo::Player::Step(1.0 / 30.0);  // warm: the particles reach their steady count
    std::vector<double> samples;
    long long stepAllocations = 0;
    for (int i = 0; i < frames; ++i) {
      const long long before = allocations.load();
      const auto start = std::chrono::steady_clock::now();
      kelvo::Player::Step(1.0 / 30.0);
      samples.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      stepAllocations += allocations.load() - before;
    }
    // The updates alone, as the frame loop runs them.
    const long long before = allocations.load();
    for (int i = 0; i < frames; ++i) {
      // The order matters: Update advances the animation, Apply poses the skeleton from it, and
      // the world transforms are then computed from that pose.
      scene.skeleton->state()->Update(1.0f / 30.0f);
      scene.skeleton->state()->Apply(*scene.skeleton->skeleton());
      scene.skeleton->skeleton()->UpdateWorldTransform();
      scene.particles->Simulate(1.0f / 30.0f);
    }
    // A mean over the frames, not a median, so rare allocations show as fractions: 3 in 300 frames
    // give 0.01. The difference is taken before push_back can allocate.
    updateAllocations.push_back(static_cast<double>(allocations.load() - before) / frames);
    frameAllocations.push_back(static_cast<double>(stepAllocations) / frames);
    stepMedians.push_back(MedianMs(samples));
    // Read after the extra Simulate calls above, while the draw list below still dates from the
    // last Player::Step.
    liveParticles.push_back(scene.particles->particleCount());
    std::size_t vertices = 0;
    for (const kelvo::DrawCommand& command : kelvo::Renderer::lastFrame().commands) vertices += command.vertices.size();
    drawnVertices.push_back(static_cast<double>(vertices));
    // Must follow the reads of the scene and the last frame; the next round then builds its scene
    // anew.
    kelvo::Player::Reset();
  }
  // Takes the values by copy and sorts them; with five rounds the median is index 2. A budget of 0
  // leaves out the share. A median of 3.333 ms against 33.333 ms prints as 10.00 %.
  auto report = [](const char* what, std::vector<double> values, const char* unit, double budget) {
    std::sort(values.begin(), values.end());
    std::printf("%-46s min %8.3f  median %8.3f  max %8.3f %s", what, values.front(), values[values.size() / 2],
                values.back(), unit);
    if (budget > 0)
      std::printf("  (median %.2f %% of the %.1f ms frame)", 100.0 * values[values.size() / 2] / budget, budget);
    std::printf("\n");
  };
  report("frame (Player::Step, nothing drawn)", stepMedians, "ms", kBudgetMs);
  report("allocations per frame, skeleton + particles", updateAllocations, "", 0);
  report("allocations per frame, whole Player::Step", frameAllocations, "", 0);
  report("live particles at the end", liveParticles, "", 0);
  report("vertices in the last frame's draw list", drawnVertices, "", 0);
  return 0;
}
