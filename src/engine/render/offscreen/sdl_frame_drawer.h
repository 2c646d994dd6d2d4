#pragma once
// SdlFrameDrawer: draws a collected frame with an SDL renderer (the software
// renderer of the offscreen backend or a window's renderer). Textures are
// uploaded once per version and dropped when their Texture2D is gone. Clip
// rectangles cut at their edge; with a softness the geometry is split at the
// inner edges of the fade and its vertex alpha falls to 0 at the edge
// (corners fade by the product of both directions, per vertex). Textures
// are sampled by their filtering (texture.h). The guide
// mask's program is drawn per pixel into a picture of its own. Main thread;
// owns its SDL textures, not the renderer.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <SDL.h>

#include "engine/render/draw_list.h"
#include "engine/render/texture.h"

namespace kelvo {

class SdlFrameDrawer {
 public:
  explicit SdlFrameDrawer(SDL_Renderer* renderer);
  ~SdlFrameDrawer();
  SdlFrameDrawer(const SdlFrameDrawer&) = delete;
  SdlFrameDrawer& operator=(const SdlFrameDrawer&) = delete;

  // Clears to opaque black and draws the frame; false (with `error`) when
  // SDL refused a step.
  bool Draw(const Frame& frame, int targetWidth, int targetHeight, std::string* error);
  // The renderer's target read back as bottom-up rows.
  std::shared_ptr<Texture2D> Read(int width, int height, std::string* error) const;

 private:
  struct Uploaded {
    std::weak_ptr<Texture2D> source;
    std::uint64_t version = 0;
    SDL_Texture* colored = nullptr;
    SDL_Texture* grayed = nullptr;
  };
  SDL_Texture* TextureFor(const std::shared_ptr<Texture2D>& texture, bool gray);
  SDL_Texture* Upload(const Texture2D& texture, bool gray);
  void DropDeadTextures();
  bool DrawCommand(const CameraView& camera, const kelvo::DrawCommand& command, int targetHeight);

  // The guide-mask program, per pixel on the CPU (guide_mask.h).
  bool DrawGuideMask(const CameraView& camera, const kelvo::DrawCommand& command, int targetHeight);
  // Runs the camera's image effects over its picture; false when SDL
  // refused the read-back or the upload.
  bool RunImageEffects(const CameraView& camera, int targetHeight, std::string* error);

  SDL_Renderer* renderer_;
  // SDL's software renderer truncates positions and texture coordinates to
  // whole pixels and texels and stops one texel short of a triangle's
  // largest coordinate: textures are uploaded with their last column and
  // row repeated, positions rounded and coordinates stretched by a texel.
  bool softwareRenderer_ = false;
  std::unordered_map<std::uint64_t, Uploaded> textures_;
  SDL_Texture* effectTexture_ = nullptr;  // the last effect's picture, uploaded
  int effectWidth_ = 0, effectHeight_ = 0;
  std::vector<SDL_Vertex> vertices_;
  std::vector<int> indices_;
};

}  // namespace kelvo
