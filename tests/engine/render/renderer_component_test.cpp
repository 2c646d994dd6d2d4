/*
 * Checks how renderer components turn into draw commands: private materials, per-camera notices,
 * clip rectangles, lines and particles. The fixture installs the component renderer, a null
 * backend and one camera; StepFrames then runs a frame, and the tests read names, queues and
 * vertices from the frame the backend kept. QueueMover receives its notice through a method
 * registered by name before the tests run.
 */
#include "engine/render/renderer_component.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/message.h"
#include "engine/core/transform.h"
#include "engine/random/random.h"
#include "engine/render/camera.h"
#include "engine/render/null/null_backend.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "support/engine_world.h"

namespace {

using kelvo::GameObject;
using kelvo::Material;
using kelvo::Vector3;

// Records which camera each notice came with and moves the queue.
class QueueMover : public kelvo::Behaviour {
 public:
  std::vector<std::string> cameras;
  // Zero leaves the material's queue alone.
  int queue = 0;
  void OnWillRenderObject() {
    cameras.push_back(kelvo::Camera::current() != nullptr ? kelvo::Camera::current()->gameObject()->name() : "none");
    // Going through material() changes this renderer's private copy, not the shared material.
    if (queue != 0) GetComponent<kelvo::MeshRenderer>()->material()->setRenderQueue(queue);
  }
};

// The constant exists for the side effect of its initializer, which registers the method during
// static initialization, before a test can add a QueueMover.
const bool kRegistered = [] {
  kelvo::MessageMethods::Register<QueueMover>("OnWillRenderObject", &QueueMover::OnWillRenderObject);
  return true;
}();

class RendererComponentTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    auto backend = std::make_unique<kelvo::NullRenderBackend>();
    // Taken before the move; Renderer owns the backend from the next line on.
    null_ = backend.get();
    kelvo::Renderer::SetBackend(std::move(backend));
    kelvo::RendererComponent::Install();
    GameObject::Create("eye")->AddComponent<kelvo::Camera>();
  }
  // Object and material share one name, and each call makes its own material, so moving one quad's
  // queue leaves the others alone.
  kelvo::MeshRenderer* Quad(const char* name, int queue) {
    auto* renderer = GameObject::Create(name)->AddComponent<kelvo::MeshRenderer>();
    auto material = std::make_shared<Material>();
    material->setName(name);
    material->setRenderQueue(queue);
    renderer->setSharedMaterial(material);
    renderer->mesh = std::make_shared<kelvo::Mesh>();
    renderer->mesh->vertices = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
    return renderer;
  }
  // Needs a frame that has already been presented. A command drawn by two cameras is listed twice,
  // once for each.
  std::vector<std::string> Order() const {
    std::vector<std::string> names;
    const kelvo::Frame* frame = null_->lastFrame();
    for (const kelvo::DrawItem& item : frame->order) names.push_back(frame->commands[item.command].name);
    return names;
  }
  kelvo::NullRenderBackend* null_ = nullptr;
};

TEST_F(RendererComponentTest, PrivateCopiesLeaveTheSharedMaterialAlone) {
  kelvo::MeshRenderer* renderer = Quad("quad", 3000);
  const auto shared = renderer->sharedMaterial();
  shared->SetFloat("_Range", 2);
  // The first call makes the copy with the values of that moment, so _Range is still 2 in it;
  // later changes stay on one side.
  const auto copy = renderer->material();
  EXPECT_NE(copy, shared);
  EXPECT_EQ(copy->name(), "quad (Instance)");
  EXPECT_TRUE(copy->dontSave());
  EXPECT_FLOAT_EQ(copy->GetFloat("_Range"), 2);
  copy->SetFloat("_Range", 5);
  copy->setRenderQueue(3100);
  EXPECT_FLOAT_EQ(shared->GetFloat("_Range"), 2);
  EXPECT_EQ(shared->renderQueue(), 3000);
  EXPECT_EQ(renderer->material(), copy);  // made once
  // Property ids are stable for a name, differ between names and can be turned back into the name.
  EXPECT_EQ(kelvo::Shader::PropertyToID("_Range"), kelvo::Shader::PropertyToID("_Range"));
  EXPECT_NE(kelvo::Shader::PropertyToID("_Range"), kelvo::Shader::PropertyToID("_LightDir"));
  EXPECT_EQ(kelvo::Shader::PropertyName(kelvo::Shader::PropertyToID("_LightDir")), "_LightDir");
  StepFrames(1);
  // The frame carries 3100 from the copy, not 3000 from the shared material.
  EXPECT_EQ(null_->lastFrame()->commands.front().renderQueue, 3100);
}

TEST_F(RendererComponentTest, TheNoticeComesPerCameraAndAQueueMovedThereCountsThisFrame) {
  kelvo::MeshRenderer* a = Quad("a", 3000);
  Quad("b", 3001);
  auto* mover = a->gameObject()->AddComponent<QueueMover>();
  GameObject::Create("second eye")->AddComponent<kelvo::Camera>();
  StepFrames(1);
  EXPECT_EQ(mover->cameras.size(), 2u);
  EXPECT_EQ(Order(), (std::vector<std::string>{"a #0", "b #0", "a #0", "b #0"}));
  // 3002 puts a behind b at 3001. The queue changes during the notice, so the order must be
  // settled after the notices for this same frame to show it.
  mover->queue = 3002;
  StepFrames(1);
  EXPECT_EQ(Order(), (std::vector<std::string>{"b #0", "a #0", "b #0", "a #0"}));
  // A renderer on a layer no camera shows hears nothing and draws nothing.
  a->gameObject()->setLayer(9);
  // The cameras now show layer 0 only, while a has moved to layer 9.
  for (kelvo::Camera* camera : kelvo::Camera::allCameras()) camera->setCullingMask(1u << 0);
  mover->cameras.clear();
  StepFrames(1);
  EXPECT_TRUE(mover->cameras.empty());
  EXPECT_EQ(Order(), (std::vector<std::string>{"b #0", "b #0"}));
}

TEST_F(RendererComponentTest, SkeletonProgramsTurnTheirClipLevelsIntoARectangle) {
  Material material("Hidden/Unlit/Skeleton 2");
  // Level 0: half size 2 x 1 around world (1, 0) (offset -1, 0); level 1:
  // half 1 x 4 around (2.5, 0); softness 0.5 across on level 0.
  material.SetVector("_ClipOffset0", {-1, 0, 0, 0});
  // The last two numbers are one over the half size: 1 / 0.5 = 2 across and 1 / 1 = 1 up. The
  // centre is the negated offset, so level 0 spans x -1 to 3 and y -1 to 1.
  material.SetVector("_ClipRange0", {0, 0, 0.5f, 1});
  // Softness is the half size over the first argument, 2 / 4 = 0.5 across; the 1000 for y comes
  // out as no softness.
  material.SetVector("_ClipArgs0", {4, 1000, 0, 1});
  material.SetVector("_ClipOffset1", {-2.5f, 0, 0, 0});
  material.SetVector("_ClipRange1", {0, 0, 1, 0.25f});
  material.SetVector("_ClipArgs1", {1000, 1000, 0, 1});
  kelvo::DrawCommand command;
  kelvo::ApplyProgramClip(material, kelvo::MaterialPropertyBlock(), command);
  ASSERT_TRUE(command.clipped);
  // The result is the overlap of both levels. Level 1 spans x 1.5 to 3.5 and y -4 to 4, so it
  // moves only the left edge, from -1 to 1.5.
  EXPECT_FLOAT_EQ(command.clip.xMin(), 1.5f);
  EXPECT_FLOAT_EQ(command.clip.xMax(), 3.0f);
  EXPECT_FLOAT_EQ(command.clip.yMin(), -1.0f);
  EXPECT_FLOAT_EQ(command.clip.yMax(), 1.0f);
  EXPECT_FLOAT_EQ(command.softness.x, 0.5f);
  EXPECT_FLOAT_EQ(command.softness.y, 0.0f);
  // One level reads only level 0; other programs are not clipped.
  material.setShader("Hidden/Unlit/Skeleton 1");
  kelvo::DrawCommand one;
  kelvo::ApplyProgramClip(material, kelvo::MaterialPropertyBlock(), one);
  EXPECT_FLOAT_EQ(one.clip.xMax(), 3.0f);
  EXPECT_FLOAT_EQ(one.clip.xMin(), -1.0f);
  material.setShader(kelvo::shaders::kColored);
  kelvo::DrawCommand plain;
  kelvo::ApplyProgramClip(material, kelvo::MaterialPropertyBlock(), plain);
  EXPECT_FALSE(plain.clipped);
}

TEST_F(RendererComponentTest, ALineIsOneQuadPerSegment) {
  auto* line = GameObject::Create("line")->AddComponent<kelvo::LineRenderer>();
  // Three points make two segments of four vertices each, hence 8. The width of 0.5 puts the
  // corners 0.25 to either side of the line.
  line->SetPositions({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}});
  line->startWidth = line->endWidth = 0.5f;
  StepFrames(1);
  const kelvo::DrawCommand& command = null_->lastFrame()->commands.front();
  ASSERT_EQ(command.vertices.size(), 8u);
  EXPECT_EQ(command.vertices[0].position, Vector3(0, -0.25f, 0));
  EXPECT_EQ(command.vertices[2].position, Vector3(2, 0.25f, 0));
  // A single point has no segment, so no command is submitted at all.
  line->setPositionCount(1);
  StepFrames(1);
  EXPECT_TRUE(null_->lastFrame()->commands.empty());
}

TEST_F(RendererComponentTest, ParticlesRepeatForTheSameSeed) {
  auto run = [](std::uint32_t seed) {
    GameObject* object = GameObject::Create("burst");
    // The object stays inactive until the seed and bursts are set, so the system cannot start with
    // default settings.
    object->SetActive(false);
    auto* ps = object->AddComponent<kelvo::ParticleSystem>();
    ps->useAutoRandomSeed = false;
    ps->randomSeed = seed;
    // The speed is drawn from a range, which makes the positions depend on the seed.
    ps->main.startSpeed = kelvo::MinMax(1, 3);
    ps->main.startLifetime = 1;
    ps->main.maxParticles = 50;
    ps->emission.rateOverTime = 0;
    ps->emission.bursts = {{0, 30}, {0.5f, 30}};
    object->SetActive(true);
    ps->Simulate(0.25f);
    std::vector<float> xs;
    for (const auto& p : ps->particles()) xs.push_back(p.position.x);
    const int afterFirst = ps->particleCount();
    // At 0.75 s the first 30 are still alive, so only 20 of the second 30 fit under the limit of
    // 50.
    ps->Simulate(0.5f);  // the second burst is capped by maxParticles
    const int afterSecond = ps->particleCount();
    // At 1.75 s both bursts are past their one-second life: the first ended at 1 s, the second at
    // 1.5 s.
    ps->Simulate(1.0f);  // every particle has lived its second
    const int afterAll = ps->particleCount();
    kelvo::Object::DestroyImmediate(object);
    return std::make_tuple(xs, afterFirst, afterSecond, afterAll);
  };
  const auto [a, firstA, secondA, lastA] = run(7);
  const auto [b, firstB, secondB, lastB] = run(7);
  const auto [c, firstC, secondC, lastC] = run(8);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_EQ(firstA, 30);
  EXPECT_EQ(secondA, 50);
  EXPECT_EQ(lastA, 0);
}

TEST_F(RendererComponentTest, ParticlesGrowWithTheirCurveAndTakeTheStartColour) {
  auto* ps = GameObject::Create("glow")->AddComponent<kelvo::ParticleSystem>();
  ps->main.startSize = 2;
  ps->main.startSpeed = 0;
  ps->main.startLifetime = 1;
  ps->main.startColor = kelvo::Color(1, 0.5f, 0, 1);
  ps->emission.rateOverTime = 0;
  ps->emission.bursts = {{0, 1}};
  ps->sizeOverLifetime.enabled = true;
  // The curve rises in a straight line from 1 to 2 over the particle's life, so at half its life
  // the factor is 1.5 and the size 2 * 1.5 = 3.
  ps->sizeOverLifetime.size = kelvo::AnimationCurve({{0, 1, 1, 1}, {1, 2, 1, 1}});
  ps->Play();
  ps->Simulate(0.5f);
  // A step of zero seconds draws the particle without ageing it past 0.5 s.
  StepFrames(1, 0.0);
  const kelvo::DrawCommand& command = null_->lastFrame()->commands.front();
  ASSERT_EQ(command.vertices.size(), 4u);
  // Vertices 0 and 2 are opposite corners, so their x difference is the full width.
  EXPECT_NEAR(command.vertices[2].position.x - command.vertices[0].position.x, 2 * 1.5f, 1e-3);
  EXPECT_EQ(command.vertices[0].color, kelvo::Color(1, 0.5f, 0, 1));
}

}  // namespace
