#pragma once
// Texture2D: an RGBA picture in memory, rows bottom-up (row 0 is the bottom
// of the picture, as texture v runs). Decoding and encoding go through
// SDL2_image; backends upload a texture again when its version changes.
// Main thread; a texture is shared by the materials and widgets that draw it
// (std::shared_ptr).
//
// A texture is an asset of type "Texture2D": PNG and JPEG files in the
// built-in resources folder and in asset bundles load as one (the loader is
// registered with AssetLoaders when this module is linked in, or by
// RegisterTextureLoader). Destroying it as an asset (a bundle unloaded with
// destroy) empties the picture.
//
// Sampling settings travel with the texture: the pixel format kept on the
// device (in memory the pixels are always RGBA bytes), whether it has
// mipmaps, its anisotropic level and its filtering. The SDL backends upload
// an ARGB32 texture as ARGB8888 and honour the filtering (Point: nearest
// texel; Bilinear and Trilinear: linear between texels, Trilinear asks SDL
// for its best mode); they draw without mipmaps and with screen-aligned
// quads, so the mipmap flag and the anisotropic level are kept as settings
// only. The software renderer's triangle path (quads with per-vertex colours
// or a soft clip edge) and the guide-mask program always take the nearest
// texel. A new texture takes the nearest texel, keeps no mipmaps and has an
// anisotropic level of 1.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/core/enum_names.h"
#include "engine/math/color.h"

namespace kelvo {

struct Color32 {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Color32&) const = default;
};

// The layout of a texture's pixels on the device.
enum class TexturePixelFormat { RGBA32 = 0, ARGB32 = 1 };
inline constexpr auto kTexturePixelFormatNames =
    DescribeEnum<TexturePixelFormat>({{"RGBA32", TexturePixelFormat::RGBA32}, {"ARGB32", TexturePixelFormat::ARGB32}});
// How a texture is sampled between its texels.
enum class TextureFiltering { Point = 0, Bilinear = 1, Trilinear = 2 };
inline constexpr auto kTextureFilteringNames =
    DescribeEnum<TextureFiltering>({{"Point", TextureFiltering::Point},
                                    {"Bilinear", TextureFiltering::Bilinear},
                                    {"Trilinear", TextureFiltering::Trilinear}});

class Texture2D : public Asset, public EncodableImage {
 public:
  static constexpr const char* kTypeName = "Texture2D";
  static constexpr int kMaxAnisotropicLevel = 16;
  Texture2D() : Asset("", kTypeName) {}
  // A picture of the given size, transparent black.
  Texture2D(int width, int height);
  Texture2D(int width, int height, TexturePixelFormat format, bool mipmaps);

  // Decodes PNG or JPEG bytes; the picture is replaced only on success.
  // On failure returns false and puts the reason in `error`.
  bool LoadImage(std::string_view bytes, std::string* error = nullptr);
  static std::shared_ptr<Texture2D> FromFile(const std::string& path, std::string* error = nullptr);

  // Encoders; empty on failure (reason in `error`).
  std::string EncodeToPNG(std::string* error = nullptr) const;
  // JPEG at `quality` (clamped to 1..100), 100 by default.
  std::string EncodeToJPG(int quality = 100) const override { return EncodeToJPG(quality, nullptr); }
  std::string EncodeToJPG(int quality, std::string* error) const;

  int width() const { return width_; }
  int height() const { return height_; }

  // (x, y) from the bottom-left; out of range reads clear and writes nothing.
  Color32 GetPixel32(int x, int y) const;
  void SetPixel32(int x, int y, Color32 color);
  Color GetPixel(int x, int y) const;
  const std::vector<Color32>& pixels() const { return pixels_; }
  // Replaces the whole picture; `pixels` must hold width * height entries.
  bool SetPixels32(int width, int height, std::vector<Color32> pixels);
  void Resize(int width, int height);  // contents cleared

  TexturePixelFormat pixelFormat() const { return format_; }
  bool hasMipmaps() const { return mipmaps_; }
  int anisotropicLevel() const { return anisotropicLevel_; }
  // Clamped to 0..kMaxAnisotropicLevel.
  void setAnisotropicLevel(int level);
  TextureFiltering filtering() const { return filtering_; }
  void setFiltering(TextureFiltering filtering) { filtering_ = filtering; }

  // Bumped by every change; backends compare it with what they uploaded.
  std::uint64_t version() const { return version_; }
  void MarkChanged() { ++version_; }
  // A process-unique id for backend caches (never reused).
  std::uint64_t id() const { return id_; }

 private:
  int width_ = 0;
  int height_ = 0;
  void ReleaseContents() override;
  std::vector<Color32> pixels_;
  TexturePixelFormat format_ = TexturePixelFormat::RGBA32;
  bool mipmaps_ = false;
  int anisotropicLevel_ = 1;
  TextureFiltering filtering_ = TextureFiltering::Point;
  std::uint64_t version_ = 1;
  std::uint64_t id_ = NextId();
  static std::uint64_t NextId();
};

// Registers the "Texture2D" loader (".png", ".jpg", ".jpeg") with
// AssetLoaders. Linking this module does it already; calling it again (after
// a test unregistered the type, say) is harmless.
void RegisterTextureLoader();

}  // namespace kelvo
