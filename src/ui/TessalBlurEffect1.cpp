/*
 * Fades a full-picture blur in and applies it to the camera image, with the switch, fade progress,
 * current spread and material shared by the whole class. setSwitchBlur enables or disables the
 * instance that Awake registered. While the switch is on, Update raises the shared spread and
 * OnRenderImage reads it through FourTapCone for its passes. The last small picture stays in
 * cacheBuffer after the frame, so the next picture or switch has to release it.
 */
#include "ui/TessalBlurEffect1.h"

#include <algorithm>

#include "engine/assets/component_registry.h"
#include "engine/core/fields.h"
#include "engine/log/log.h"
#include "ui/RealTime.h"

namespace {

struct BlurState {
  kelvo::Handle<TessalBlurEffect1> instance;
  bool mSwitchBlur = false;
  float _time = 0;
  float _mBlurSpread = 0;
  std::shared_ptr<kelvo::Material> m_Material;
};

BlurState& blur() {
  static BlurState state;
  return state;
}

}  // namespace

int TessalBlurEffect1::blurIndex = 0;
std::shared_ptr<kelvo::RenderTexture> TessalBlurEffect1::cacheBuffer;

// Copies the settings alone; the registered instance, switch, fade and cached picture belong to
// the class, so cloning leaves them untouched.
TessalBlurEffect1::TessalBlurEffect1(const TessalBlurEffect1& other)
    : ImageEffect(other),
      aniDuration(other.aniDuration),
      iterations(other.iterations),
      blurSpread(other.blurSpread),
      blurShader(other.blurShader) {}

TessalBlurEffect1* TessalBlurEffect1::instance() { return blur().instance.get(); }
bool TessalBlurEffect1::SwitchBlur() { return blur().mSwitchBlur; }
float TessalBlurEffect1::time() { return blur()._time; }
float TessalBlurEffect1::spreadInUse() { return blur()._mBlurSpread; }

void TessalBlurEffect1::setSwitchBlur(bool on) {
  BlurState& s = blur();
  // Fade progress is cleared when switching off, so the next switch-on starts again from spread 0.
  // Calling with true while already on keeps the progress.
  if (!on) {
    s._time = 0;
    s._mBlurSpread = 0;
  }
  s.mSwitchBlur = on;
  blurIndex = 0;
  if (cacheBuffer) {
    kelvo::RenderTexture::ReleaseTemporary(cacheBuffer);
    cacheBuffer.reset();
  }
  if (TessalBlurEffect1* live = s.instance.get()) live->setEnabled(on);
}

// The program name counts only when no material exists yet; later calls return the existing one
// until OnDisable drops it.
kelvo::Material& TessalBlurEffect1::material(const std::string& program) {
  BlurState& s = blur();
  if (!s.m_Material) {
    s.m_Material = std::make_shared<kelvo::Material>(program);
    s.m_Material->setDontSave(true);
  }
  return *s.m_Material;
}

void TessalBlurEffect1::Awake() { blur().instance = handle<TessalBlurEffect1>(); }

void TessalBlurEffect1::OnDestroy() {
  // If another instance has registered since, its entry must survive this one's destruction.
  if (blur().instance.get() == this) blur().instance.reset();
}

void TessalBlurEffect1::Start() {
  if (!blurShader || !blurShader->isSupported()) {
    kelvo::Log::Warning("TessalBlurEffect1: no blur program the device can run; the blur is off");
    setEnabled(false);
  }
}

void TessalBlurEffect1::OnDisable() { blur().m_Material.reset(); }

void TessalBlurEffect1::Update() {
  BlurState& s = blur();
  // The exact comparison ends the fade: once the clamp gives 1, blurSpread * 1 equals blurSpread.
  if (!s.mSwitchBlur || s._mBlurSpread == blurSpread) return;
  if (aniDuration != 0) {
    // _time is a fraction of the fade, not seconds: with aniDuration 0.2, a 0.05 s frame adds
    // 0.25, giving spread 0.15 of 0.6. The zero check above prevents a division by zero.
    s._time += RealTime::deltaTime() / aniDuration;
    s._mBlurSpread = blurSpread * std::clamp(s._time, 0.0f, 1.0f);
  } else {
    s._mBlurSpread = blurSpread;
  }
}

void TessalBlurEffect1::FourTapCone(const kelvo::RenderTexture& source, kelvo::RenderTexture& dest, int iteration) {
  // At spread 0.6, passes 0, 1 and 2 use d = 0, 0.6 and 1.2.
  const float d = blur()._mBlurSpread * static_cast<float>(iteration);
  const kelvo::Vector2 taps[4] = {{-d, -d}, {-d, d}, {d, d}, {d, -d}};
  kelvo::Material& m = material(blurShader ? blurShader->name() : kelvo::shaders::kFourTapBlur);
  kelvo::Graphics::SetTapOffsets(m, taps);
  kelvo::Graphics::Blit(source, dest, m);
}

void TessalBlurEffect1::DownSample4x(const kelvo::RenderTexture& source, kelvo::RenderTexture& dest) {
  const kelvo::Vector2 taps[4] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
  kelvo::Material& m = material(blurShader ? blurShader->name() : kelvo::shaders::kFourTapBlur);
  kelvo::Graphics::SetTapOffsets(m, taps);
  kelvo::Graphics::Blit(source, dest, m);
}

void TessalBlurEffect1::OnRenderImage(const kelvo::RenderTexture& source, kelvo::RenderTexture& destination) {
  if (!blur().mSwitchBlur) {
    kelvo::Graphics::Blit(source, destination);
    return;
  }
  if (cacheBuffer) {
    kelvo::RenderTexture::ReleaseTemporary(cacheBuffer);
    cacheBuffer.reset();
  }
  // Integer division drops the remainder: 1366 x 768 becomes 341 x 192.
  const int w = source.width() / 4;
  const int h = source.height() / 4;
  std::shared_ptr<kelvo::RenderTexture> current = kelvo::RenderTexture::GetTemporary(w, h);
  DownSample4x(source, *current);
  for (int i = 0; i < iterations; ++i) {
    std::shared_ptr<kelvo::RenderTexture> next = kelvo::RenderTexture::GetTemporary(w, h);
    FourTapCone(*current, *next, i);
    // The picture just read goes back only after the pass has used it as its source, so at most
    // two small pictures are held at once.
    kelvo::RenderTexture::ReleaseTemporary(current);
    current = next;
  }
  // Ownership passes to the class here instead of a release; with iterations at 0 this is the
  // plain down-sampled picture.
  cacheBuffer = current;
  kelvo::Graphics::Blit(*current, destination);
}

void TessalBlurEffect1::ReadFields(const kelvo::Fields& fields) {
  fields.Read("aniDuration", aniDuration);
  fields.Read("iterations", iterations);
  fields.Read("blurSpread", blurSpread);
  std::string program;
  if (fields.Read("blurShader", program)) blurShader = kelvo::Shader::Find(program);
}

void RegisterTessalBlurEffect() {
  if (!kelvo::ComponentRegistry::IsRegistered("TessalBlurEffect1")) {
    kelvo::ComponentRegistry::Register<TessalBlurEffect1>("TessalBlurEffect1");
  }
}
