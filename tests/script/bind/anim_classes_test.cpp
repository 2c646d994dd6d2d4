// The animation and effect classes through the binding: skeletons driven by
// UITools, particles and their modules, frame animations, counting labels,
// the blur switch, homing flights and the ticket slot's script table.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/skeleton_animation.h"
#include "engine/core/game_object.h"
#include "engine/render/particle_system.h"
#include "lua_vm.h"
#include "support/engine_world.h"
#include "toolkit/UILabel.h"
#include "toolkit/UIToolkit.h"
#include "ui/EffectWidgets.h"

namespace {

// The expected text must equal the result exactly, unless it starts with "error: ", in which case
// the rest needs only to occur somewhere in the error.
struct Snippet {
  const char* code;
  const char* expected;
};

// Each test gets a fresh world and one Lua VM. Globals set in one snippet, such as hero or e, stay
// visible to later snippets and later Check calls, so the order of snippets matters.
class BindAnim : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    kelvo::gui::RegisterToolkitComponents();
    RegisterEffectWidgets();
    kelvo::GameObject* hero = kelvo::GameObject::Create("Hero");
    auto* skeleton = hero->AddComponent<kelvo::SkeletonAnimation>();
    std::string error;
    skeleton->SetData(kelvo::SkeletonData::FromJson(
        R"({"bones": [{"name": "root"}], "animations": {"jump": {"duration": 0.5}, "idle": {"duration": 2}}})", nullptr,
        &error));
    // A fatal failure here leaves SetUp at once, and gtest then skips the test body.
    ASSERT_TRUE(skeleton->valid()) << error;
    kelvo::GameObject::Create("Burst")->AddComponent<kelvo::ParticleSystem>();
    kelvo::GameObject::Create("Count")->AddComponent<kelvo::gui::UILabel>()->setText("5");
  }
  // The VM closes before the base fixture is torn down, so whatever runs while it closes still
  // finds that fixture in place.
  void TearDown() override {
    vm_.Close();
    EngineTest::TearDown();
  }
  void Check(const std::vector<Snippet>& snippets) {
    for (const Snippet& s : snippets) {
      const std::string got = vm_.Run(s.code);
      const std::string expected = s.expected;
      // The prefix is seven characters long, so "error: SetIconData" accepts any error that
      // mentions SetIconData, whatever else the message says.
      if (expected.starts_with("error: ")) {
        EXPECT_TRUE(got.starts_with("error: ") && got.find(expected.substr(7)) != std::string::npos)
            << s.code << "\n  gave: " << got << "\n  want: " << expected;
      } else {
        EXPECT_EQ(got, expected) << s.code;
      }
    }
  }
  bind_test::LuaVm vm_;
};

TEST_F(BindAnim, SkeletonsThroughUITools) {
  Check({
      {"hero = GameObject.Find('Hero'); e = UITools.PlaySpineAnim(hero, 0, 'jump', false); return "
       "UITools.SpineAnimTime(e)",
       "0.5"},
      {"UITools.AddSpineAnim(hero, 0, 'idle', true, 0); return UITools.GetSpineAnimName(hero)", "jump"},
      {"return e.animationName .. ',' .. e.trackIndex .. ',' .. tostring(e.loop)", "jump,0,false"},
      {"return UITools.PlaySpineAnim(GameObject.Find('Burst'), 0, 'jump', false)", "nil"},
      {"return hero:GetComponent('SkeletonAnimation'):GetCurrent(0).animationName", "jump"},
  });
  // Six steps of 0.1 make 0.6 seconds, which outlasts the 0.5 seconds of jump, so the queued idle
  // has become the current animation.
  StepFrames(6, 0.1);
  Check({{"return UITools.GetSpineAnimName(hero)", "idle"},
         {"UITools.StopSpineAnim(hero, 0, 0); return UITools.GetSpineAnimName(hero)", ""}});
}

TEST_F(BindAnim, ParticlesModulesAndCounting) {
  // With the cap at 7 and the emission rate at 0, Emit(20) must leave exactly 7 particles. The
  // label must still read 5 right after NumLabelChange, as no frame has been stepped yet.
  Check({
      {"ps = GameObject.Find('Burst'):GetComponent('ParticleSystem'); ps.main.maxParticles = 7; return "
       "ps.main.maxParticles",
       "7"},
      {"UITools.SetParticleStartColor(ps, Color.New(1, 0, 0, 1)); return ps.main.startColor.g", "0"},
      {"ps.emission.rateOverTime = 0; ps:Play(); ps:Emit(20); return ps.particleCount", "7"},
      {"ps.shape.angle = 10; return ps.shape.angle", "10"},
      {"label = GameObject.Find('Count'); UITools.NumLabelChange(label, 15, 1); return "
       "label:GetComponent('UILabel').text",
       "5"},
      {"return TessalBlurEffect1.SwitchBlur", "false"},
      {"TessalBlurEffect1.SwitchBlur = true; return TessalBlurEffect1.SwitchBlur", "true"},
      {"TessalBlurEffect1.SwitchBlur = false; return TessalBlurEffect1.cacheBuffer", "nil"},
      {"return Shader.Find('Hidden/FourTapBlur').name", "Hidden/FourTapBlur"},
  });
  // Eleven steps of 0.1 make 1.1 seconds, by which time the label must have counted from 5 to its
  // target 15.
  StepFrames(11, 0.1);
  Check({{"return label:GetComponent('UILabel').text", "15"}});
}

TEST_F(BindAnim, TicketTablesAndFlights) {
  // SetIconData must accept a table with or without entries but raise an error for a number. The
  // calls table records each code given to onFinish.
  Check({
      {"slot = GameObject.New('Slot'); m = slot:AddComponent('PlayerBagIconManager'); "
       "m:SetIconData({icon_name = 'x'}); return m.mDepth",
       "5"},
      {"m:SetIconData({}); return 'ok'", "ok"},
      {"m:SetIconData(3)", "error: SetIconData"},
      {"coin = GameObject.New('Coin'); t = coin:AddComponent('TargetTrace'); calls = {}; "
       "t.onFinish = function(code) calls[#calls + 1] = code end; "
       "a = GameObject.New('A'); b = GameObject.New('B'); b.transform.position = Vector3.New(0, 0.05, 0); "
       "t:Trace(a.transform, b.transform, false); return t.startSpeed",
       "5"},
  });
  // The end points are only 0.05 apart, so three short frames must complete the flight. Joining
  // the codes checks their order as well as their number: 1 first, then 0.
  StepFrames(3, 0.02);
  Check({{"return table.concat(calls, ',')", "1,0"}});
}

}  // namespace
