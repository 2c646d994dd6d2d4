/*
 * Draws characters with SDL_ttf on demand and packs them into one shared texture page. A lookup
 * goes from the glyph cache to the first face that has the character, then through rendering,
 * packing and copying, and the result is cached by codepoint and pixel size. Space on the page is
 * never given back, so each new size of a character uses more of it. The library at the end hands
 * out fonts by name and falls back to a default built on first use.
 */
#include "toolkit/DynamicFont.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>

#include "engine/log/log.h"

namespace kelvo::gui {
namespace {

constexpr int kPageSize = 2048;
constexpr int kGlyphGap = 1;  // empty pixels between glyphs against bleeding
constexpr int kProbeSize = 16;

// Starts SDL_ttf only if it is not running yet, so fonts made later share the first start.
bool EnsureTtf() {
  if (TTF_WasInit() > 0) return true;
  if (TTF_Init() != 0) {
    Log::Error(std::string("SDL_ttf could not start: ") + TTF_GetError());
    return false;
  }
  return true;
}

}  // namespace

DynamicFont::DynamicFont(std::string name, std::vector<std::string> faceFiles)
    : name_(std::move(name)), page_(std::make_shared<Texture2D>(kPageSize, kPageSize)) {
  page_->setName("font page " + name_);
  // Without SDL_ttf the font has no faces: character lookups fail and the line metrics use their
  // estimates.
  if (!EnsureTtf()) return;
  for (std::string& file : faceFiles) {
    Face face{std::move(file), {}};
    // Opening at the probe size tests the file, and the handle stays in the face for HasCharacter.
    // Files that fail are dropped; the others keep their order, which is the order of preference.
    if (Open(face, kProbeSize) == nullptr) {
      Log::Error("DynamicFont \"" + name_ + "\": cannot open " + face.file + ": " + TTF_GetError());
      continue;
    }
    faces_.push_back(std::move(face));
  }
}

DynamicFont::~DynamicFont() {
  for (Face& face : faces_) {
    for (auto& [size, font] : face.sizes) TTF_CloseFont(font);
  }
}

TTF_Font* DynamicFont::Open(Face& face, int pixelSize) const {
  // Clamped before the lookup, so sizes 600 and 900 share the handle for 512. A failed open is not
  // stored and is tried again next time.
  pixelSize = std::clamp(pixelSize, 1, 512);
  if (auto it = face.sizes.find(pixelSize); it != face.sizes.end()) return it->second;
  TTF_Font* font = TTF_OpenFontIndex(face.file.c_str(), pixelSize, 0);
  if (font != nullptr) face.sizes[pixelSize] = font;
  return font;
}

// The first face in list order that provides the character wins; faceIndex is written only on
// success.
TTF_Font* DynamicFont::FaceFor(char32_t codepoint, int pixelSize, int* faceIndex) const {
  for (std::size_t i = 0; i < faces_.size(); ++i) {
    TTF_Font* font = Open(faces_[i], pixelSize);
    if (font != nullptr && TTF_GlyphIsProvided32(font, static_cast<Uint32>(codepoint)) != 0) {
      if (faceIndex != nullptr) *faceIndex = static_cast<int>(i);
      return font;
    }
  }
  return nullptr;
}

bool DynamicFont::HasCharacter(char32_t codepoint) const { return FaceFor(codepoint, kProbeSize, nullptr) != nullptr; }

// The first face alone sets the line metrics, so spacing does not change when a character comes
// from a later face.
float DynamicFont::LineHeight(int pixelSize) const {
  if (faces_.empty()) return static_cast<float>(pixelSize);
  TTF_Font* font = Open(faces_.front(), pixelSize);
  return font != nullptr ? static_cast<float>(TTF_FontLineSkip(font)) : static_cast<float>(pixelSize);
}

float DynamicFont::Ascent(int pixelSize) const {
  if (faces_.empty()) return 0.8f * pixelSize;
  TTF_Font* font = Open(faces_.front(), pixelSize);
  return font != nullptr ? static_cast<float>(TTF_FontAscent(font)) : 0.8f * pixelSize;
}

// Fills the page in shelves, left to right and then downwards, with y counted from the top. After
// a 100 × 40 glyph at (0, 0) the next starts at x 101; once a row is full, the next shelf starts
// at y 41 if 40 was its tallest glyph. x and y are set only on success.
bool DynamicFont::Pack(int width, int height, int& x, int& y) {
  // Refused before the shelf state changes, as a glyph larger than the page would otherwise close
  // the current shelf for nothing.
  if (width + kGlyphGap > kPageSize || height + kGlyphGap > kPageSize) return false;
  if (shelfX_ + width + kGlyphGap > kPageSize) {
    shelfY_ += shelfHeight_ + kGlyphGap;
    shelfX_ = 0;
    shelfHeight_ = 0;
  }
  if (shelfY_ + height + kGlyphGap > kPageSize) return false;
  x = shelfX_;
  y = shelfY_;
  shelfX_ += width + kGlyphGap;
  shelfHeight_ = std::max(shelfHeight_, height);
  return true;
}

// Measures without rendering, so laying out text takes no page space. A glyph already drawn
// answers first; otherwise the advance gets its own cache.
bool DynamicFont::GetAdvance(char32_t codepoint, int pixelSize, float& advance) {
  const auto key = std::make_pair(codepoint, pixelSize);
  if (auto it = glyphs_.find(key); it != glyphs_.end()) {
    advance = it->second.advance;
    return true;
  }
  if (auto it = advances_.find(key); it != advances_.end()) {
    advance = it->second;
    return true;
  }
  TTF_Font* font = FaceFor(codepoint, pixelSize, nullptr);
  if (font == nullptr) return false;
  int minX = 0, maxX = 0, minY = 0, maxY = 0, step = 0;
  if (TTF_GlyphMetrics32(font, static_cast<Uint32>(codepoint), &minX, &maxX, &minY, &maxY, &step) != 0) return false;
  advance = static_cast<float>(step);
  advances_[key] = advance;
  return true;
}

// False only when no face has the character. True can also come with a glyph that has no texture,
// such as a space, which still carries its advance.
bool DynamicFont::GetGlyph(char32_t codepoint, int pixelSize, Glyph& out) {
  const auto key = std::make_pair(codepoint, pixelSize);
  if (auto it = glyphs_.find(key); it != glyphs_.end()) {
    out = it->second;
    return true;
  }
  int faceIndex = 0;
  TTF_Font* font = FaceFor(codepoint, pixelSize, &faceIndex);
  if (font == nullptr) return false;
  Glyph glyph;
  int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
  if (TTF_GlyphMetrics32(font, static_cast<Uint32>(codepoint), &minX, &maxX, &minY, &maxY, &advance) == 0) {
    glyph.advance = static_cast<float>(advance);
  }
  SDL_Surface* rendered =
      TTF_RenderGlyph32_Blended(font, static_cast<Uint32>(codepoint), SDL_Color{255, 255, 255, 255});
  // RGBA32 fixes the byte order to r, g, b, a on every platform, which the copy below relies on
  // when it reads pixels as Color32.
  SDL_Surface* rgba = rendered != nullptr ? SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
  if (rendered != nullptr) SDL_FreeSurface(rendered);
  // Characters without ink, where maxX equals minX, take no page space.
  if (rgba != nullptr && rgba->w > 0 && rgba->h > 0 && maxX > minX) {
    int x = 0, y = 0;
    if (Pack(rgba->w, rgba->h, x, y)) {
      // Page rows run bottom-up; the surface's top-down.
      for (int row = 0; row < rgba->h; ++row) {
        const auto* src = static_cast<const Color32*>(
            static_cast<const void*>(static_cast<const std::uint8_t*>(rgba->pixels) + row * rgba->pitch));
        for (int col = 0; col < rgba->w; ++col) {
          Color32 c = src[col];
          // Only alpha carries the shape; the colour is plain white throughout.
          c.r = c.g = c.b = 255;
          page_->SetPixel32(x + col, kPageSize - 1 - (y + row), c);
        }
      }
      // The surface spans the face's whole line: its top is the ascent above
      // the baseline.
      const float ascent = static_cast<float>(TTF_FontAscent(font));
      glyph.quad =
          Rect(0.0f, ascent - static_cast<float>(rgba->h), static_cast<float>(rgba->w), static_cast<float>(rgba->h));
      const float size = static_cast<float>(kPageSize);
      // Measured from the page's bottom edge to match the flipped rows: a 64 pixel high glyph at y
      // 0 gets v 0.96875 and height 0.03125.
      glyph.uv = Rect(x / size, 1.0f - (y + rgba->h) / size, rgba->w / size, rgba->h / size);
      glyph.texture = page_;
    } else if (!pageFullReported_) {
      pageFullReported_ = true;
      Log::Error("DynamicFont \"" + name_ + "\": the glyph page is full; further new characters are not drawn");
    }
  }
  if (rgba != nullptr) SDL_FreeSurface(rgba);
  // Stored even when nothing was drawn, so a character that found no room is not rendered again on
  // each request.
  glyphs_[key] = glyph;
  out = glyph;
  return true;
}

// Decodes the UTF-8 text and caches what is not there yet, returning the number of glyphs added. A
// repeated character counts once, and one that no face has does not count.
int DynamicFont::RequestCharacters(const std::string& utf8, int pixelSize) {
  int added = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // A sequence cut off at the end of the text is dropped.
    if (i + length > utf8.size()) break;
    // The mask keeps the lead byte's payload, 0x0F for three bytes: E2 82 AC becomes 0x20AC.
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += length;
    if (code < 0x20 || glyphs_.count({code, pixelSize}) != 0) continue;
    Glyph glyph;
    if (GetGlyph(code, pixelSize, glyph)) ++added;
  }
  return added;
}

namespace {

struct Library {
  std::map<std::string, std::shared_ptr<Font>> fonts;
  std::shared_ptr<Font> fallback;
};

// Built on first call, so fonts can be registered during static initialisation in any order.
Library& library() {
  static Library fonts;
  return fonts;
}

}  // namespace

std::vector<std::string> FontLibrary::DefaultFaceFiles() {
  return {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"};
}

// A font given to SetDefault before the first call prevents the built-in one from being made;
// setting null brings it back on the next call.
std::shared_ptr<Font> FontLibrary::Default() {
  Library& lib = library();
  if (!lib.fallback) lib.fallback = std::make_shared<DynamicFont>("Default", DefaultFaceFiles());
  return lib.fallback;
}

void FontLibrary::SetDefault(std::shared_ptr<Font> font) { library().fallback = std::move(font); }

std::shared_ptr<Font> FontLibrary::Get(const std::string& name) {
  if (!name.empty()) {
    if (auto it = library().fonts.find(name); it != library().fonts.end()) return it->second;
  }
  return Default();
}

void FontLibrary::Register(const std::string& name, std::shared_ptr<Font> font) {
  library().fonts[name] = std::move(font);
}

// Drops only the library's own references; a font still held elsewhere lives on, and the next
// Default call builds a new one.
void FontLibrary::Reset() {
  library().fonts.clear();
  library().fallback.reset();
}

}  // namespace kelvo::gui
