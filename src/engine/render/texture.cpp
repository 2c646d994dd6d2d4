/*
 * Keeps a picture as one flat array of RGBA bytes and moves it to and from PNG and JPEG through
 * SDL_image. Decoding goes from bytes to an SDL surface, then to RGBA order, then into the pixel
 * array through SetPixels32; encoding goes back through ToSurface and an in-memory stream. Rows
 * are flipped on both trips, so the two directions must stay in step. The methods that change
 * pixels or size also raise the version.
 */
#include "engine/render/texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>

#include "engine/fs/fs.h"

namespace kelvo {
namespace {

void SetError(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
}

// SDL surfaces run top-down; our pixel rows bottom-up.
SDL_Surface* ToSurface(int width, int height, const std::vector<Color32>& pixels) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
  if (surface == nullptr) return nullptr;
  for (int row = 0; row < height; ++row) {
    // Rows are copied one at a time because the pitch may be larger than width * 4. With height 3,
    // surface row 0 takes pixel row 2 and surface row 2 takes pixel row 0.
    auto* dst = static_cast<std::uint8_t*>(surface->pixels) + row * surface->pitch;
    const Color32* src = pixels.data() + static_cast<std::size_t>(height - 1 - row) * width;
    std::memcpy(dst, src, static_cast<std::size_t>(width) * 4);
  }
  return surface;
}

struct RwBuffer {
  std::string bytes;
};

// The stream is append-only: -1 tells SDL that the size is unknown and that seeking fails, and a
// read yields nothing.
Sint64 RwSize(SDL_RWops*) { return -1; }
Sint64 RwSeek(SDL_RWops*, Sint64, int) { return -1; }
size_t RwRead(SDL_RWops*, void*, size_t, size_t) { return 0; }
size_t RwWrite(SDL_RWops* context, const void* data, size_t size, size_t count) {
  auto* buffer = static_cast<RwBuffer*>(context->hidden.unknown.data1);
  buffer->bytes.append(static_cast<const char*>(data), size * count);
  return count;
}
// Frees only the stream record. The bytes belong to the caller's RwBuffer, which must outlive the
// stream and can still be read after the close.
int RwClose(SDL_RWops* context) {
  SDL_FreeRW(context);
  return 0;
}

// An SDL write stream that appends to a string (SDL has no growing memory
// stream of its own).
SDL_RWops* StringWriter(RwBuffer& buffer) {
  SDL_RWops* context = SDL_AllocRW();
  if (context == nullptr) return nullptr;
  context->size = RwSize;
  context->seek = RwSeek;
  context->read = RwRead;
  context->write = RwWrite;
  context->close = RwClose;
  context->type = SDL_RWOPS_UNKNOWN;
  context->hidden.unknown.data1 = &buffer;
  return context;
}

}  // namespace

std::uint64_t Texture2D::NextId() {
  // Ids start at 1, so 0 is never handed out first; the atomic step keeps them distinct even if
  // textures are created on several threads.
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1);
}

// Any program that uses textures can load them as assets without a set-up
// call of its own.
namespace {
// The comma expression runs the registration during static initialisation and then yields true for
// the constant.
[[maybe_unused]] const bool kTextureLoaderRegistered = (RegisterTextureLoader(), true);
}  // namespace

Texture2D::Texture2D(int width, int height) : Asset("", kTypeName) { Resize(width, height); }

Texture2D::Texture2D(int width, int height, TexturePixelFormat format, bool mipmaps)
    : Asset("", kTypeName), format_(format), mipmaps_(mipmaps) {
  Resize(width, height);
}

void Texture2D::setAnisotropicLevel(int level) { anisotropicLevel_ = std::clamp(level, 0, kMaxAnisotropicLevel); }

void Texture2D::ReleaseContents() {
  width_ = 0;
  height_ = 0;
  pixels_.clear();
  // clear() alone would keep the capacity, so the vector is also asked to give its memory back.
  pixels_.shrink_to_fit();
  MarkChanged();
}

void Texture2D::Resize(int width, int height) {
  // A negative side becomes 0, so Resize(-4, 8) leaves a 0 by 8 texture with no pixels.
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  pixels_.assign(static_cast<std::size_t>(width_) * height_, Color32{0, 0, 0, 0});
  MarkChanged();
}

bool Texture2D::SetPixels32(int width, int height, std::vector<Color32> pixels) {
  // Negative sides are ruled out before the cast, which would turn them into huge unsigned values.
  // A refused call leaves picture and version untouched.
  if (width < 0 || height < 0 || pixels.size() != static_cast<std::size_t>(width) * height) return false;
  width_ = width;
  height_ = height;
  pixels_ = std::move(pixels);
  MarkChanged();
  return true;
}

Color32 Texture2D::GetPixel32(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color32{0, 0, 0, 0};
  // Rows lie one after another: at width 4, pixel (1, 2) is entry 2 * 4 + 1 = 9.
  return pixels_[static_cast<std::size_t>(y) * width_ + x];
}

void Texture2D::SetPixel32(int x, int y, Color32 color) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<std::size_t>(y) * width_ + x] = color;
  // Each pixel written raises the version; SetPixels32 raises it once for a whole picture.
  MarkChanged();
}

Color Texture2D::GetPixel(int x, int y) const {
  const Color32 c = GetPixel32(x, y);
  return Color::FromBytes(c.r, c.g, c.b, c.a);
}

bool Texture2D::LoadImage(std::string_view bytes, std::string* error) {
  if (bytes.empty()) {
    SetError(error, "no image data");
    return false;
  }
  // SDL takes the length as an int, so a larger size would not survive the cast below.
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
    SetError(error, "the picture file is too large");
    return false;
  }
  SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  // The 1 hands the stream to SDL_image, which closes it whether or not decoding succeeds.
  SDL_Surface* decoded = source != nullptr ? IMG_Load_RW(source, 1) : nullptr;
  if (decoded == nullptr) {
    SetError(error, std::string("not a PNG or JPEG picture: ") + IMG_GetError());
    return false;
  }
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_RGBA32, 0);
  // The conversion made a separate surface, so the decoded one is released here, before the
  // failure check, to cover both outcomes.
  SDL_FreeSurface(decoded);
  if (rgba == nullptr) {
    SetError(error, std::string("cannot convert the picture: ") + SDL_GetError());
    return false;
  }
  std::vector<Color32> pixels(static_cast<std::size_t>(rgba->w) * rgba->h);
  for (int row = 0; row < rgba->h; ++row) {
    const auto* src = static_cast<const std::uint8_t*>(rgba->pixels) + row * rgba->pitch;
    std::memcpy(pixels.data() + static_cast<std::size_t>(rgba->h - 1 - row) * rgba->w, src,
                static_cast<std::size_t>(rgba->w) * 4);
  }
  // The vector was sized from the same width and height, so this call cannot be refused.
  SetPixels32(rgba->w, rgba->h, std::move(pixels));
  SDL_FreeSurface(rgba);
  return true;
}

std::shared_ptr<Texture2D> Texture2D::FromFile(const std::string& path, std::string* error) {
  std::string readError;
  std::optional<std::string> bytes = fs::ReadFile(path, &readError);
  if (!bytes) {
    SetError(error, "cannot read " + path + ": " + readError);
    return nullptr;
  }
  auto texture = std::make_shared<Texture2D>();
  if (!texture->LoadImage(*bytes, error)) return nullptr;
  texture->setName(path);
  return texture;
}

std::string Texture2D::EncodeToPNG(std::string* error) const {
  if (width_ == 0 || height_ == 0) {
    SetError(error, "an empty texture has no picture to encode");
    return {};
  }
  SDL_Surface* surface = ToSurface(width_, height_, pixels_);
  RwBuffer buffer;
  SDL_RWops* out = surface != nullptr ? StringWriter(buffer) : nullptr;
  // The 1 makes SDL_image close the stream through RwClose. A null surface or stream skips the
  // save and ends in the same error branch.
  const bool ok = out != nullptr && IMG_SavePNG_RW(surface, out, 1) == 0;
  // Freeing is harmless when the surface is null, so one call serves every outcome.
  SDL_FreeSurface(surface);
  if (!ok) {
    SetError(error, std::string("PNG encoding failed: ") + IMG_GetError());
    return {};
  }
  // A member of a local is not moved implicitly on return; without std::move the encoded bytes
  // would be copied.
  return std::move(buffer.bytes);
}

std::string Texture2D::EncodeToJPG(int quality, std::string* error) const {
  if (width_ == 0 || height_ == 0) {
    SetError(error, "an empty texture has no picture to encode");
    return {};
  }
  SDL_Surface* surface = ToSurface(width_, height_, pixels_);
  RwBuffer buffer;
  SDL_RWops* out = surface != nullptr ? StringWriter(buffer) : nullptr;
  // Quality is clamped here, so 0 encodes as 1 and 250 as 100.
  const bool ok = out != nullptr && IMG_SaveJPG_RW(surface, out, 1, std::clamp(quality, 1, 100)) == 0;
  SDL_FreeSurface(surface);
  if (!ok) {
    SetError(error, std::string("JPEG encoding failed: ") + IMG_GetError());
    return {};
  }
  return std::move(buffer.bytes);
}

}  // namespace kelvo
