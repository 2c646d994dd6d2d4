#pragma once
// TessalBlurEffect1: a class-wide switchable blur of a camera's whole
// picture, used behind dialogs. Switching it on enables the registered
// component; its spread fades in from 0 to blurSpread over aniDuration
// seconds of real time (RealTime, so it runs while the game is paused).
// Each camera picture is down-sampled to a quarter of its size in each
// direction with one four-tap pass, blurred by `iterations` four-tap passes
// whose taps spread by spread x pass index, and scaled back up; the last
// quarter-size picture stays cached (cacheBuffer) until the next picture or
// switch. Switched off, the picture passes unchanged. The blur program is
// "Hidden/FourTapBlur" (engine/render/material.h). Main thread.

#include <memory>

#include "engine/core/object.h"
#include "engine/render/image_effect.h"
#include "engine/render/material.h"

class TessalBlurEffect1 : public kelvo::ImageEffect {
 public:
  TessalBlurEffect1() = default;
  TessalBlurEffect1(const TessalBlurEffect1& other);
  std::unique_ptr<Component> Clone() const override { return std::make_unique<TessalBlurEffect1>(*this); }

  // Class-wide state.
  static TessalBlurEffect1* instance();
  static bool SwitchBlur();
  static void setSwitchBlur(bool on);
  static float time();
  static float spreadInUse();
  static int blurIndex;
  static std::shared_ptr<kelvo::RenderTexture> cacheBuffer;

  float aniDuration = 0.2f;
  int iterations = 3;
  float blurSpread = 0.6f;
  std::shared_ptr<kelvo::Shader> blurShader;

  // One four-tap pass with taps at (±d, ±d), d = spread x iteration.
  void FourTapCone(const kelvo::RenderTexture& source, kelvo::RenderTexture& dest, int iteration);
  void OnRenderImage(const kelvo::RenderTexture& source, kelvo::RenderTexture& destination) override;
  void ReadFields(const kelvo::Fields& fields) override;

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  static kelvo::Material& material(const std::string& program);
  void DownSample4x(const kelvo::RenderTexture& source, kelvo::RenderTexture& dest);
};

void RegisterTessalBlurEffect();
