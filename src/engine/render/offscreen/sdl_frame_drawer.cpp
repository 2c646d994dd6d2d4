#include "engine/render/offscreen/sdl_frame_drawer.h"

#include <algorithm>
#include <cmath>

namespace kelvo {
namespace {

std::uint8_t ToByte(float value) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

// Perceived brightness, the weights of the grey drawing program.
float Luminance(float r, float g, float b) { return 0.299f * r + 0.587f * g + 0.114f * b; }

}  // namespace

SdlFrameDrawer::SdlFrameDrawer(SDL_Renderer* renderer) : renderer_(renderer) {
  SDL_RendererInfo info{};
  texelCentres_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

SdlFrameDrawer::~SdlFrameDrawer() {
  for (auto& [id, uploaded] : textures_) {
    if (uploaded.colored != nullptr) SDL_DestroyTexture(uploaded.colored);
    if (uploaded.grayed != nullptr) SDL_DestroyTexture(uploaded.grayed);
  }
}

SDL_Texture* SdlFrameDrawer::Upload(const Texture2D& texture, bool gray) {
  const int w = texture.width();
  const int h = texture.height();
  // With texel-centre coordinates the last column and row are reached only
  // at exactly 1: a copy of them one further out gives them their full share.
  const int pad = texelCentres_ ? 1 : 0;
  const int uploadW = w + pad;
  const int uploadH = h + pad;
  SDL_Texture* uploaded =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, uploadW, uploadH);
  if (uploaded == nullptr) return nullptr;
  std::vector<Color32> rows(static_cast<std::size_t>(uploadW) * uploadH);
  for (int row = 0; row < uploadH; ++row) {
    const int y = std::max(0, h - 1 - row);  // SDL rows run top-down
    const Color32* src = texture.pixels().data() + static_cast<std::size_t>(y) * w;
    Color32* dst = rows.data() + static_cast<std::size_t>(row) * uploadW;
    for (int col = 0; col < uploadW; ++col) {
      Color32 c = src[std::min(col, w - 1)];
      if (gray) {
        const std::uint8_t l = ToByte(Luminance(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f));
        c = Color32{l, l, l, c.a};
      }
      dst[col] = c;
    }
  }
  SDL_UpdateTexture(uploaded, nullptr, rows.data(), uploadW * 4);
  SDL_SetTextureBlendMode(uploaded, SDL_BLENDMODE_BLEND);
  return uploaded;
}

SDL_Texture* SdlFrameDrawer::TextureFor(const std::shared_ptr<Texture2D>& texture, bool gray) {
  if (!texture || texture->width() == 0 || texture->height() == 0) return nullptr;
  Uploaded& entry = textures_[texture->id()];
  if (entry.version != texture->version()) {
    if (entry.colored != nullptr) SDL_DestroyTexture(entry.colored);
    if (entry.grayed != nullptr) SDL_DestroyTexture(entry.grayed);
    entry.colored = nullptr;
    entry.grayed = nullptr;
    entry.version = texture->version();
    entry.source = texture;
  }
  SDL_Texture*& slot = gray ? entry.grayed : entry.colored;
  if (slot == nullptr) slot = Upload(*texture, gray);
  return slot;
}

void SdlFrameDrawer::DropDeadTextures() {
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (it->second.source.expired()) {
      if (it->second.colored != nullptr) SDL_DestroyTexture(it->second.colored);
      if (it->second.grayed != nullptr) SDL_DestroyTexture(it->second.grayed);
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
}

bool SdlFrameDrawer::DrawCommand(const CameraView& camera, const kelvo::DrawCommand& command, int targetHeight) {
  const bool gray = command.shader == shaders::kGrayed;
  SDL_Texture* texture = TextureFor(command.texture, gray);
  const std::size_t quads = command.vertices.size() / 4;
  if (quads == 0) return true;
  vertices_.clear();
  indices_.clear();
  vertices_.reserve(quads * 4);
  indices_.reserve(quads * 6);
  for (std::size_t i = 0; i < quads * 4; ++i) {
    const Vertex& v = command.vertices[i];
    const Vector2 screen = camera.WorldToScreen(v.position);
    Color c = v.color;
    if (gray) {
      const float l = Luminance(c.r, c.g, c.b);
      c = Color(l, l, l, c.a);
    }
    SDL_Vertex out{};
    out.position = SDL_FPoint{screen.x, static_cast<float>(targetHeight) - screen.y};
    out.color = SDL_Color{ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
    out.tex_coord = SDL_FPoint{v.uv.x, 1.0f - v.uv.y};
    vertices_.push_back(out);
  }
  for (std::size_t q = 0; q < quads; ++q) {
    const int base = static_cast<int>(q * 4);
    for (int k : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + k);
  }
  // The camera's viewport, narrowed to the command's clip rectangle.
  float left = camera.pixelRect.x;
  float bottom = camera.pixelRect.y;
  float right = camera.pixelRect.x + camera.pixelRect.width;
  float top = camera.pixelRect.y + camera.pixelRect.height;
  if (command.clipped) {
    const Vector2 a = camera.WorldToScreen(Vector3(command.clip.xMin(), command.clip.yMin(), 0));
    const Vector2 b = camera.WorldToScreen(Vector3(command.clip.xMax(), command.clip.yMax(), 0));
    left = std::max(left, std::min(a.x, b.x));
    right = std::min(right, std::max(a.x, b.x));
    bottom = std::max(bottom, std::min(a.y, b.y));
    top = std::min(top, std::max(a.y, b.y));
    if (right <= left || top <= bottom) return true;  // clipped away entirely
  }
  SDL_Rect clip{static_cast<int>(std::lround(left)), static_cast<int>(std::lround(targetHeight - top)),
                static_cast<int>(std::lround(right - left)), static_cast<int>(std::lround(top - bottom))};
  SDL_RenderSetClipRect(renderer_, &clip);
  return SDL_RenderGeometry(renderer_, texture, vertices_.data(), static_cast<int>(vertices_.size()),
                            indices_.data(), static_cast<int>(indices_.size())) == 0;
}

bool SdlFrameDrawer::Draw(const Frame& frame, int targetWidth, int targetHeight, std::string* error) {
  DropDeadTextures();
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  std::size_t next = 0;
  for (int cameraIndex = 0; cameraIndex < static_cast<int>(frame.cameras.size()); ++cameraIndex) {
    const CameraView& camera = frame.cameras[cameraIndex];
    if (camera.clearFlags == CameraClearFlags::SolidColor || camera.clearFlags == CameraClearFlags::Skybox) {
      const Color& bg = camera.backgroundColor;
      SDL_Rect area{static_cast<int>(camera.pixelRect.x),
                    static_cast<int>(targetHeight - camera.pixelRect.y - camera.pixelRect.height),
                    static_cast<int>(camera.pixelRect.width), static_cast<int>(camera.pixelRect.height)};
      SDL_RenderSetClipRect(renderer_, nullptr);
      SDL_SetRenderDrawColor(renderer_, ToByte(bg.r), ToByte(bg.g), ToByte(bg.b), 255);
      SDL_RenderFillRect(renderer_, &area);
    }
    for (; next < frame.order.size() && frame.order[next].camera == cameraIndex; ++next) {
      if (!DrawCommand(camera, frame.commands[frame.order[next].command], targetHeight)) {
        if (error != nullptr) *error = std::string("drawing failed: ") + SDL_GetError();
        SDL_RenderSetClipRect(renderer_, nullptr);
        return false;
      }
    }
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
  (void)targetWidth;
  return true;
}

std::shared_ptr<Texture2D> SdlFrameDrawer::Read(int width, int height, std::string* error) const {
  std::vector<Color32> top(static_cast<std::size_t>(width) * height);
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, top.data(), width * 4) != 0) {
    if (error != nullptr) *error = std::string("reading the picture back failed: ") + SDL_GetError();
    return nullptr;
  }
  std::vector<Color32> bottomUp(top.size());
  for (int y = 0; y < height; ++y) {
    std::copy_n(top.begin() + static_cast<std::ptrdiff_t>(y) * width, width,
                bottomUp.begin() + static_cast<std::ptrdiff_t>(height - 1 - y) * width);
  }
  auto texture = std::make_shared<Texture2D>();
  texture->SetPixels32(width, height, std::move(bottomUp));
  return texture;
}

}  // namespace kelvo
