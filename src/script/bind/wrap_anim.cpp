// Animation and effects as the scripts see them: the engine's renderers
// (Renderer, LineRenderer, MeshRenderer, ParticleSystem with its main,
// emission and shape modules), Shader, Material and RenderTexture, the
// legacy Animation with its AnimationState, the skeletal runtime
// (SkeletonAnimation, TrackEntry), the frame and skeleton widgets, the
// render-order, blur and motion components, the mini-game widgets and the
// UITools operations on them.

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animation.h"
#include "engine/anim/skeleton_animation.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/image_effect.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer_component.h"
#include "script/bind/BindCore.h"
#include "script/bind/Registrations.h"
#include "slots/MiniGameWidgets.h"
#include "ui/EffectWidgets.h"
#include "ui/FrameAnimPlayer.h"
#include "ui/MotionWidgets.h"
#include "ui/RenderOrderWidgets.h"
#include "ui/SpineWidgets.h"
#include "ui/TessalBlurEffect1.h"
#include "ui/UITools.h"

namespace LuaFramework::bind {

// The script table SetIconData takes: its "ticket_json" and "icon_name"
// entries (missing or not text reads as empty).
struct IconDataTable {
  std::string ticketJson;
  std::string iconName;
};

template <>
struct IsValueConv<IconDataTable> : std::true_type {};

template <>
struct Conv<IconDataTable> {
  static constexpr const char* kKindName = "table";
  static int Score(lua_State* L, int i) { return lua_istable(L, i) ? 3 : 0; }
  static IconDataTable Get(lua_State* L, int i) {
    const int index = i < 0 ? lua_gettop(L) + i + 1 : i;
    IconDataTable data;
    auto read = [L, index](const char* key) {
      lua_getfield(L, index, key);
      std::string value = lua_type(L, -1) == LUA_TSTRING ? std::string(lua_tostring(L, -1)) : std::string();
      lua_pop(L, 1);
      return value;
    };
    data.ticketJson = read("ticket_json");
    data.iconName = read("icon_name");
    return data;
  }
  static void Push(lua_State* L, const IconDataTable&) { lua_newtable(L); }
};

namespace {

using kelvo::GameObject;
using kelvo::ParticleSystem;
using kelvo::Vector3;

// Live views of a particle system's modules (read and written through the
// system, nil-safe when it is gone).
struct MainModule {
  kelvo::Handle<ParticleSystem> system;
};
struct EmissionModule {
  kelvo::Handle<ParticleSystem> system;
};
struct ShapeModule {
  kelvo::Handle<ParticleSystem> system;
};

template <class M>
ParticleSystem& SystemOf(M& module) {
  ParticleSystem* system = module.system.get();
  if (system == nullptr) throw BindError("the particle system of this module is gone");
  return *system;
}

template <class M, class V>
auto MainValue(V ParticleSystem::MainModule::*member) {
  return std::make_pair([member](M& m) { return SystemOf(m).main.*member; },
                        [member](M& m, V value) { SystemOf(m).main.*member = value; });
}

void RegisterMaterials(lua_State* L) {
  Class<kelvo::Shader>(L, "Shader")
      .Static("Find", [](const std::string& name) { return kelvo::Shader::Find(name); }, {"name"})
      .Static("PropertyToID", [](const std::string& name) { return kelvo::Shader::PropertyToID(name); }, {"name"})
      .ReadOnly("name", [](const kelvo::Shader& s) { return s.name(); })
      .ReadOnly("isSupported", [](const kelvo::Shader& s) { return s.isSupported(); });
  Class<kelvo::Material>(L, "Material")
      .Factory(
          [](const std::shared_ptr<kelvo::Shader>& shader) {
            return kelvo::Material(shader ? shader->name() : std::string(kelvo::shaders::kColored));
          },
          {"shader"})
      .Factory([](const std::string& shader) { return kelvo::Material(shader); }, {"shaderName"})
      .Property(
          "mainTexture", [](const kelvo::Material& m) { return m.mainTexture(); },
          [](kelvo::Material& m, std::shared_ptr<kelvo::Texture2D> texture) { m.setMainTexture(std::move(texture)); })
      .Property(
          "name", [](kelvo::Material& m) { return m.name(); },
          [](kelvo::Material& m, const std::string& n) { m.setName(n); })
      .Property(
          "shader", [](kelvo::Material& m) { return kelvo::Shader::Find(m.shader()); },
          [](kelvo::Material& m, const std::shared_ptr<kelvo::Shader>& s) {
            if (s) m.setShader(s->name());
          })
      .Property(
          "renderQueue", [](kelvo::Material& m) { return m.renderQueue(); },
          [](kelvo::Material& m, int q) { m.setRenderQueue(q); })
      .Method("SetFloat", [](kelvo::Material& m, const std::string& name, float value) { m.SetFloat(name, value); },
              {"name", "value"})
      .Method("GetFloat", [](kelvo::Material& m, const std::string& name) { return m.GetFloat(name); }, {"name"})
      .Method("HasProperty", [](kelvo::Material& m, const std::string& name) { return m.HasProperty(name); }, {"name"});
  Class<kelvo::RenderTexture>(L, "RenderTexture")
      .ReadOnly("width", [](const kelvo::RenderTexture& t) { return t.width(); })
      .ReadOnly("height", [](const kelvo::RenderTexture& t) { return t.height(); });
}

void RegisterRenderers(lua_State* L) {
  using R = kelvo::RendererComponent;
  Class<R>(L, "Renderer")
      .Base<kelvo::Behaviour>()
      .Property(
          "sharedMaterial", [](R& r) { return r.sharedMaterial(); },
          [](R& r, const std::shared_ptr<kelvo::Material>& m) { r.setSharedMaterial(m); })
      .ReadOnly("material", [](R& r) { return r.material(); });
  Class<kelvo::LineRenderer>(L, "LineRenderer")
      .Base<R>()
      .Property(
          "positionCount", [](kelvo::LineRenderer& l) { return l.positionCount(); },
          [](kelvo::LineRenderer& l, int n) { l.setPositionCount(n); })
      .Method("SetPosition", &kelvo::LineRenderer::SetPosition, {"index", "position"})
      .Method("GetPosition", &kelvo::LineRenderer::GetPosition, {"index"})
      .Field("startWidth", &kelvo::LineRenderer::startWidth)
      .Field("endWidth", &kelvo::LineRenderer::endWidth)
      .Field("startColor", &kelvo::LineRenderer::startColor)
      .Field("endColor", &kelvo::LineRenderer::endColor)
      .Field("useWorldSpace", &kelvo::LineRenderer::useWorldSpace);
  Class<kelvo::MeshRenderer>(L, "MeshRenderer").Base<R>();
  Class<MainModule>(L, "ParticleSystem.MainModule")
      .Property("duration", MainValue<MainModule>(&ParticleSystem::MainModule::duration).first,
                MainValue<MainModule>(&ParticleSystem::MainModule::duration).second)
      .Property("loop", MainValue<MainModule>(&ParticleSystem::MainModule::loop).first,
                MainValue<MainModule>(&ParticleSystem::MainModule::loop).second)
      .Property("startColor", MainValue<MainModule>(&ParticleSystem::MainModule::startColor).first,
                MainValue<MainModule>(&ParticleSystem::MainModule::startColor).second)
      .Property("maxParticles", MainValue<MainModule>(&ParticleSystem::MainModule::maxParticles).first,
                MainValue<MainModule>(&ParticleSystem::MainModule::maxParticles).second)
      .Property("gravityModifier", MainValue<MainModule>(&ParticleSystem::MainModule::gravityModifier).first,
                MainValue<MainModule>(&ParticleSystem::MainModule::gravityModifier).second)
      .Property(
          "startLifetime", [](MainModule& m) { return SystemOf(m).main.startLifetime.max; },
          [](MainModule& m, float v) { SystemOf(m).main.startLifetime = v; })
      .Property(
          "startSpeed", [](MainModule& m) { return SystemOf(m).main.startSpeed.max; },
          [](MainModule& m, float v) { SystemOf(m).main.startSpeed = v; })
      .Property(
          "startSize", [](MainModule& m) { return SystemOf(m).main.startSize.max; },
          [](MainModule& m, float v) { SystemOf(m).main.startSize = v; });
  Class<EmissionModule>(L, "ParticleSystem.EmissionModule")
      .Property(
          "enabled", [](EmissionModule& m) { return SystemOf(m).emission.enabled; },
          [](EmissionModule& m, bool v) { SystemOf(m).emission.enabled = v; })
      .Property(
          "rateOverTime", [](EmissionModule& m) { return SystemOf(m).emission.rateOverTime; },
          [](EmissionModule& m, float v) { SystemOf(m).emission.rateOverTime = v; });
  Class<ShapeModule>(L, "ParticleSystem.ShapeModule")
      .Property(
          "angle", [](ShapeModule& m) { return SystemOf(m).shape.angle; },
          [](ShapeModule& m, float v) { SystemOf(m).shape.angle = v; })
      .Property(
          "radius", [](ShapeModule& m) { return SystemOf(m).shape.radius; },
          [](ShapeModule& m, float v) { SystemOf(m).shape.radius = v; });
  Class<ParticleSystem>(L, "ParticleSystem")
      .Base<R>()
      .Method("Play", &ParticleSystem::Play)
      .Method("Stop", [](ParticleSystem& ps) { ps.Stop(false); })
      .Method("Stop", [](ParticleSystem& ps, bool clear) { ps.Stop(clear); }, {"clear"})
      .Method("Clear", &ParticleSystem::Clear)
      .Method("Emit", &ParticleSystem::Emit, {"count"})
      .Method("Simulate", &ParticleSystem::Simulate, {"seconds"})
      .ReadOnly("isPlaying", [](const ParticleSystem& ps) { return ps.isPlaying(); })
      .ReadOnly("isEmitting", [](const ParticleSystem& ps) { return ps.isEmitting(); })
      .ReadOnly("particleCount", [](const ParticleSystem& ps) { return ps.particleCount(); })
      .ReadOnly("time", [](const ParticleSystem& ps) { return ps.time(); })
      .ReadOnly("main", [](ParticleSystem& ps) { return MainModule{ps.handle<ParticleSystem>()}; })
      .ReadOnly("emission", [](ParticleSystem& ps) { return EmissionModule{ps.handle<ParticleSystem>()}; })
      .ReadOnly("shape", [](ParticleSystem& ps) { return ShapeModule{ps.handle<ParticleSystem>()}; })
      .Field("randomSeed", &ParticleSystem::randomSeed)
      .Field("useAutoRandomSeed", &ParticleSystem::useAutoRandomSeed);
}

void RegisterAnimations(lua_State* L) {
  using T = kelvo::TrackEntry;
  Class<T>(L, "TrackEntry")
      .ReadOnly("animationName", [](const T& e) { return e.animationName(); })
      .ReadOnly("trackIndex", [](const T& e) { return e.trackIndex(); })
      .ReadOnly("delay", [](const T& e) { return e.delay(); })
      .ReadOnly("trackTime", [](const T& e) { return e.trackTime(); })
      .ReadOnly("animationEnd", [](const T& e) { return e.animationEnd(); })
      .ReadOnly("alpha", [](const T& e) { return e.alpha(); })
      .Property(
          "loop", [](T& e) { return e.loop(); }, [](T& e, bool v) { e.setLoop(v); });
  using K = kelvo::SkeletonAnimation;
  Class<K>(L, "SkeletonAnimation")
      .Base<kelvo::RendererComponent>()
      .Field("AnimationName", &K::AnimationName)
      .Field("loop", &K::loop)
      .Field("timeScale", &K::timeScale)
      .Method("SetAnimation",
              [](K& k, int track, const std::string& name, bool loop) { return k.SetAnimation(track, name, loop); },
              {"track", "name", "loop"})
      .Method("AddAnimation",
              [](K& k, int track, const std::string& name, bool loop, float delay) {
                return k.AddAnimation(track, name, loop, delay);
              },
              {"track", "name", "loop", "delay"})
      .Method("SetEmptyAnimation",
              [](K& k, int track, float mix) {
                if (k.state()) k.state()->SetEmptyAnimation(track, mix);
              },
              {"track", "mixDuration"})
      .Method("GetCurrent", [](K& k, int track) { return k.state() ? k.state()->GetCurrent(track) : nullptr; },
              {"track"})
      .Property(
          "alpha", [](K& k) { return k.skeleton() ? k.skeleton()->color.a : 1.0f; },
          [](K& k, float a) {
            if (k.skeleton()) k.skeleton()->color.a = a;
          })
      .ReadOnly("AnimationNameNow", [](const K& k) { return k.currentAnimationName(); });
}

void RegisterWidgets(lua_State* L) {
  Class<FrameAnimPlayer>(L, "FrameAnimPlayer")
      .Base<kelvo::Behaviour>()
      .Method("Play", &FrameAnimPlayer::Play)
      .Field("AnimationName", &FrameAnimPlayer::AnimationName)
      .Field("StartDelay", &FrameAnimPlayer::StartDelay)
      .Field("ConfigText", &FrameAnimPlayer::ConfigText)
      // Reads as whether a handler is set; assigning a function sets it.
      .Property(
          "onFinish", [](FrameAnimPlayer& p) { return static_cast<bool>(p.onFinish); },
          [](FrameAnimPlayer& p, const std::function<void(GameObject*)>& f) { p.onFinish = f; })
      .Field("IsAutoPlay", &FrameAnimPlayer::IsAutoPlay);
  Class<SpineWidget>(L, "SpineWidget")
      .Base<kelvo::gui::UIWidget>()
      .Property(
          "IsTempMat", [](SpineWidget& w) { return w.IsTempMat(); }, [](SpineWidget& w, bool v) { w.setIsTempMat(v); })
      .Method("SetCustomMaterialOverrides", &SpineWidget::SetCustomMaterialOverrides)
      .Method("RemoveCustomMaterialOverrides", &SpineWidget::RemoveCustomMaterialOverrides);
  using C = SkeletonRendererNguiClip;
  Class<C>(L, "SkeletonRendererNguiClip")
      .Base<kelvo::Behaviour>()
      .Property(
          "IsClip", [](C& c) { return c.IsClip(); }, [](C& c, bool v) { c.setIsClip(v); })
      .Method("SetCustomMaterialOverrides", &C::SetCustomMaterialOverrides)
      .Method("RemoveCustomMaterialOverrides", &C::RemoveCustomMaterialOverrides)
      .Method("SetClipping",
              [](C& c, int index, const kelvo::Vector2& offset, const kelvo::Vector2& centre, float hw, float hh,
                 const kelvo::Vector2& softness,
                 float angle) { c.SetClipping(index, offset, centre, hw, hh, softness, angle); },
              {"index", "offset", "centre", "halfWidth", "halfHeight", "softness", "angle"});
  Class<SpineAnimList>(L, "SpineAnimList").Base<kelvo::Behaviour>();
  using B = TessalBlurEffect1;
  Class<B>(L, "TessalBlurEffect1")
      .Base<kelvo::Behaviour>()
      .StaticProperty(
          "SwitchBlur", [] { return B::SwitchBlur(); }, [](bool on) { B::setSwitchBlur(on); })
      .StaticField("blurIndex", &B::blurIndex)
      .StaticProperty(
          "cacheBuffer", [] { return B::cacheBuffer; },
          [](const std::shared_ptr<kelvo::RenderTexture>&) { throw BindError("cacheBuffer is kept by the blur"); })
      .Field("aniDuration", &B::aniDuration)
      .Field("iterations", &B::iterations)
      .Field("blurSpread", &B::blurSpread)
      .Field("blurShader", &B::blurShader)
      .Method("FourTapCone",
              [](B& b, const std::shared_ptr<kelvo::RenderTexture>& source,
                 const std::shared_ptr<kelvo::RenderTexture>& dest, int iteration) {
                if (!source || !dest) throw BindError("FourTapCone needs a source and a destination");
                b.FourTapCone(*source, *dest, iteration);
              },
              {"source", "dest", "iteration"});
  Class<TargetTrace>(L, "TargetTrace")
      .Base<kelvo::Behaviour>()
      .Method("Trace", &TargetTrace::Trace, {"_startTF", "_animTF", "isAutoDestroy"})
      .Field("startSpeed", &TargetTrace::startSpeed)
      .Field("aSpeed", &TargetTrace::aSpeed)
      .Field("minNotifyDis", &TargetTrace::minNotifyDis)
      .Field("minDestroyDis", &TargetTrace::minDestroyDis)
      .Field("minAngleFactor", &TargetTrace::minAngleFactor)
      .Field("heightFactor", &TargetTrace::heightFactor)
      .Listener("onFinish", &TargetTrace::onFinish, {"stage"});
  Class<TestFollow>(L, "TestFollow")
      .Base<kelvo::Behaviour>()
      .Property(
          "aim", [](TestFollow& f) { return f.aim(); }, [](TestFollow& f, kelvo::Transform* t) { f.setAim(t); })
      .Property(
          "offset", [](TestFollow& f) { return f.offset(); }, [](TestFollow& f, const Vector3& v) { f.setOffset(v); });
  Class<NumberLabelChange>(L, "NumberLabelChange")
      .Base<kelvo::Behaviour>()
      .Method("ChangeNum",
              [](NumberLabelChange& n, int num, float time) {
                if (!n.ChangeNum(num, time)) throw BindError("the label's text is not a whole number");
              },
              {"num", "time"})
      .Method("StopChange", &NumberLabelChange::StopChange);
  Class<CrashLiner>(L, "CrashLiner")
      .Base<kelvo::Behaviour>()
      .Method("AddListPoint", &CrashLiner::AddListPoint, {"x", "y"})
      .Method("ClearLinerData", &CrashLiner::ClearLinerData)
      .Method("ReRenderLiner", &CrashLiner::ReRenderLiner)
      .Method("GenerateListPoint", &CrashLiner::GenerateListPoint, {"sPoint", "ePoint"});
  Class<PlayerBagIconManager>(L, "PlayerBagIconManager")
      .Base<kelvo::Behaviour>()
      .Method("ChangeDepth", &PlayerBagIconManager::ChangeDepth, {"depth"})
      .Method("SetIconName", &PlayerBagIconManager::SetIconName, {"name"})
      .Method("SetIconData",
              [](PlayerBagIconManager& m, const IconDataTable& data) { m.SetIconData(data.ticketJson, data.iconName); },
              {"dataTable"})
      .Field("mDepth", &PlayerBagIconManager::mDepth);
}

}  // namespace

void RegisterUIToolsAnim(Class<::UITools>& tools) {
  tools
      .Static("PlaySpineAnim",
              [](kelvo::Object* obj, int track, const std::string& name, bool loop) {
                return UITools::PlaySpineAnim(obj, track, name, loop);
              },
              {"obj", "trackIndex", "animationName", "loop"})
      .Static("AddSpineAnim",
              [](kelvo::Object* obj, int track, const std::string& name, bool loop, float delay) {
                return UITools::AddSpineAnim(obj, track, name, loop, delay);
              },
              {"obj", "trackIndex", "animName", "loop", "delay"})
      .Static("StopSpineAnim",
              [](kelvo::Object* obj, int track, float mix) { UITools::StopSpineAnim(obj, track, mix); },
              {"obj", "trackIndex", "mixDuration"})
      .Static("SpineAnimTime",
              [](const std::shared_ptr<kelvo::TrackEntry>& entry) { return UITools::SpineAnimTime(entry); }, {"entry"})
      .Static("GetSpineAnimName", [](kelvo::Object* obj) { return UITools::GetSpineAnimName(obj); }, {"obj"})
      .Static("SetParticleStartColor",
              [](ParticleSystem* ps, const kelvo::Color& color) { UITools::SetParticleStartColor(ps, color); },
              {"ps", "color"})
      .Static("NumLabelChange",
              [](kelvo::Object* obj, int num, float time) { UITools::NumLabelChange(obj, num, time); },
              {"obj", "num", "time"});
}

void RegisterAnimClasses(lua_State* L) {
  RegisterEffectWidgets();
  RegisterMaterials(L);
  RegisterRenderers(L);
  RegisterAnimations(L);
  RegisterWidgets(L);
}

}  // namespace LuaFramework::bind
