#pragma once
// The offscreen backend: SDL's software renderer drawing into a surface of
// the screen's size (Screen::width/height at each Present), with the picture
// read back or saved as PNG. Needs no display. Main thread; owns its surface
// and renderer.

#include <memory>
#include <string>

#include "engine/render/backend.h"

struct SDL_Surface;
struct SDL_Renderer;

namespace kelvo {

class SdlFrameDrawer;

class OffscreenRenderBackend final : public RenderBackend {
 public:
  OffscreenRenderBackend();
  ~OffscreenRenderBackend() override;
  void Present(const Frame& frame) override;
  std::shared_ptr<Texture2D> ReadPixels() override;
  std::string name() const override { return "offscreen"; }

  // Writes the last presented picture as PNG (atomically); false with a
  // reason when nothing was presented yet or the write failed.
  bool SavePNG(const std::string& path, std::string* error = nullptr);
  const std::string& lastError() const { return lastError_; }

 private:
  bool EnsureTarget(int width, int height);
  void Release();

  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<SdlFrameDrawer> drawer_;
  int width_ = 0;
  int height_ = 0;
  bool presented_ = false;
  std::string lastError_;
};

}  // namespace kelvo
