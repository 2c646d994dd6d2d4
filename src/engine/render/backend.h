#pragma once
// A render backend draws a collected frame: the null backend records it,
// the offscreen backend draws into a software surface, the window backend
// into a desktop window. Chosen once (the player, a test fixture) and handed
// to Renderer::SetBackend, which owns it. Main thread.

#include <memory>
#include <string>

#include "engine/render/draw_list.h"
#include "engine/render/texture.h"

namespace kelvo {

class RenderBackend {
 public:
  virtual ~RenderBackend() = default;
  virtual void Present(const Frame& frame) = 0;
  // The last presented picture read back (bottom-up rows), or null when the
  // backend keeps no pixels.
  virtual std::shared_ptr<Texture2D> ReadPixels() { return nullptr; }
  virtual std::string name() const = 0;
};

}  // namespace kelvo
