#pragma once
// DynamicFont: TrueType faces rendered through SDL2_ttf, with a fallback
// chain: a character comes from the first face that has it (the default
// chain is DejaVu Sans for Latin, Cyrillic and Greek, then WenQuanYi Micro
// Hei for CJK and full-width brackets). Glyphs are rasterized once per pixel
// size into one shared page texture (white with alpha; labels tint it), so
// all text of one font batches together.
//
// FontLibrary: fonts by name for labels; "" or an unknown name gives the
// default font. Tests register a FixedAdvanceFont as the default. Main
// thread; the library owns its fonts.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/font.h"

typedef struct _TTF_Font TTF_Font;

namespace kelvo::gui {

class DynamicFont final : public Font {
 public:
  // Faces in fallback order (.ttf or .ttc files). Faces that cannot be
  // opened are skipped with an error line.
  explicit DynamicFont(std::string name, std::vector<std::string> faceFiles);
  ~DynamicFont() override;
  DynamicFont(const DynamicFont&) = delete;
  DynamicFont& operator=(const DynamicFont&) = delete;

  std::string name() const override { return name_; }
  bool HasCharacter(char32_t codepoint) const override;
  bool GetGlyph(char32_t codepoint, int pixelSize, Glyph& out) override;
  bool GetAdvance(char32_t codepoint, int pixelSize, float& advance) override;
  float LineHeight(int pixelSize) const override;
  float Ascent(int pixelSize) const override;
  // Rasterizes every character of a UTF-8 text at a size ahead of use, so
  // their first display needs no new glyphs. Returns how many were new.
  int RequestCharacters(const std::string& utf8, int pixelSize);
  // Faces that opened.
  int faceCount() const { return static_cast<int>(faces_.size()); }
  const std::shared_ptr<Texture2D>& page() const { return page_; }

 private:
  struct Face {
    std::string file;
    std::map<int, TTF_Font*> sizes;
  };
  TTF_Font* Open(Face& face, int pixelSize) const;
  TTF_Font* FaceFor(char32_t codepoint, int pixelSize, int* faceIndex) const;
  bool Pack(int width, int height, int& x, int& y);

  std::string name_;
  mutable std::vector<Face> faces_;
  std::map<std::pair<char32_t, int>, Glyph> glyphs_;
  std::map<std::pair<char32_t, int>, float> advances_;  // measured, not necessarily drawn
  std::shared_ptr<Texture2D> page_;
  // Shelf packing of the page, from its top-left.
  int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
  bool pageFullReported_ = false;
};

class FontLibrary {
 public:
  // The font of that name; the default for "" or an unknown name.
  static std::shared_ptr<Font> Get(const std::string& name);
  static void Register(const std::string& name, std::shared_ptr<Font> font);
  // The default font; when none was set, the installed TrueType chain
  // (DefaultFaceFiles) is made on first use.
  static std::shared_ptr<Font> Default();
  static void SetDefault(std::shared_ptr<Font> font);
  static std::vector<std::string> DefaultFaceFiles();
  // Forgets every font (tests).
  static void Reset();
};

}  // namespace kelvo::gui
