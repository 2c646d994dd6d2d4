/*
 * Draws frames through SDL's software renderer into a memory surface and reads them back. Present
 * makes or remakes the target when the frame's size changes, then leaves the drawing to the frame
 * drawer. ReadPixels and SavePNG work on what the last Present left there.
 */
#include "engine/render/offscreen/offscreen_backend.h"

#include <SDL.h>

#include "engine/fs/fs.h"
#include "engine/log/log.h"
#include "engine/render/offscreen/sdl_frame_drawer.h"

namespace kelvo {

OffscreenRenderBackend::OffscreenRenderBackend() = default;
OffscreenRenderBackend::~OffscreenRenderBackend() { Release(); }

// Goes from user to owner: the drawer destroys its textures while the renderer exists, and the
// renderer goes before the surface it draws into. Nulling the members makes repeated calls
// harmless.
void OffscreenRenderBackend::Release() {
  drawer_.reset();  // its textures belong to the renderer
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (surface_ != nullptr) SDL_FreeSurface(surface_);
  renderer_ = nullptr;
  surface_ = nullptr;
  width_ = height_ = 0;
}

bool OffscreenRenderBackend::EnsureTarget(int width, int height) {
  if (renderer_ != nullptr && width == width_ && height == height_) return true;
  Release();
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
  renderer_ = surface_ != nullptr ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
  if (renderer_ == nullptr) {
    lastError_ = std::string("cannot make the offscreen surface: ") + SDL_GetError();
    Log::Error(lastError_);
    // Frees a surface whose renderer could not be made; the SDL message has been copied by then.
    Release();
    return false;
  }
  drawer_ = std::make_unique<SdlFrameDrawer>(renderer_);
  width_ = width;
  height_ = height;
  return true;
}

void OffscreenRenderBackend::Present(const Frame& frame) {
  if (!EnsureTarget(frame.screenWidth, frame.screenHeight)) return;
  std::string error;
  if (!drawer_->Draw(frame, width_, height_, &error)) {
    lastError_ = error;
    Log::Error("offscreen backend: " + error);
  }
  presented_ = true;
}

std::shared_ptr<Texture2D> OffscreenRenderBackend::ReadPixels() {
  // After a failed change of size presented_ can still be true while the drawer is gone.
  if (!presented_ || drawer_ == nullptr) return nullptr;
  return drawer_->Read(width_, height_, &lastError_);
}

bool OffscreenRenderBackend::SavePNG(const std::string& path, std::string* error) {
  std::shared_ptr<Texture2D> picture = ReadPixels();
  if (!picture) {
    if (error != nullptr) *error = presented_ ? lastError_ : "no frame has been presented yet";
    return false;
  }
  std::string png = picture->EncodeToPNG(error);
  if (png.empty()) return false;
  return fs::AtomicReplace(path, png, error);
}

}  // namespace kelvo
