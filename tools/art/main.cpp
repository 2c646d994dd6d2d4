// art: draws the demo game's slot symbols, one tile each (a rounded tile
// with a light-to-dark gradient of the symbol's colour, a rim, and its name
// in bold type with a shadow), into one atlas picture, and writes the atlas
// template that names each tile. Our own art, made with SDL2_ttf and
// SDL2_image; the output is committed with this source.
//
//   art --font /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf --out game/Resources/Demo/Atlases

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

constexpr int kTile = 120;
constexpr int kColumns = 3;
// Corner radius in pixels. Coverage clamps to the range from kRadius to kTile - kRadius, so it may
// not exceed half of kTile.
constexpr int kRadius = 18;

// The name is both the text painted on the tile and the sprite's name in the template, so changing
// it changes both.
struct Symbol {
  const char* name;
  SDL_Color tint;
  SDL_Color text;
};

// The position in this table decides the tile: index 4, "BAR", goes to column 1 of row 1, at x 120
// and y 120.
const Symbol kSymbols[] = {
    {"J", {52, 115, 217, 255}, {255, 255, 255, 255}}, {"Q", {140, 77, 204, 255}, {255, 255, 255, 255}},
    {"K", {38, 166, 115, 255}, {255, 255, 255, 255}}, {"A", {242, 140, 38, 255}, {255, 255, 255, 255}},
    {"BAR", {64, 64, 72, 255}, {255, 217, 51, 255}},  {"7", {217, 31, 38, 255}, {255, 255, 153, 255}},
};

// Clamped before the cast because bright tints overshoot: 242 * 1.25 is 302.5, which does not fit
// in a byte.
Uint8 Shade(Uint8 value, float factor) { return static_cast<Uint8>(std::clamp(value * factor, 0.0f, 255.0f)); }

// Inside the rounded square of the tile (with a one-pixel soft edge).
float Coverage(int x, int y) {
  // Finds the point nearest to the pixel's centre in an inner square from 18 to 102. The distance
  // to it gives straight sides and round corners with one formula. Pixel (0, 60) is 17.5 away and
  // fully covered; pixel (0, 0) is about 24.7 away and gets 0.
  const float cx =
      std::clamp(static_cast<float>(x) + 0.5f, static_cast<float>(kRadius), static_cast<float>(kTile - kRadius));
  const float cy =
      std::clamp(static_cast<float>(y) + 0.5f, static_cast<float>(kRadius), static_cast<float>(kTile - kRadius));
  const float d = std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy);
  return std::clamp(static_cast<float>(kRadius) - d + 0.5f, 0.0f, 1.0f);
}

void PaintTile(SDL_Surface* atlas, int left, int top, const Symbol& symbol) {
  auto* pixels = static_cast<Uint32*>(atlas->pixels);
  // The pitch is in bytes and the pixels are indexed as 32-bit values, so the surface must have
  // four bytes per pixel.
  const int pitch = atlas->pitch / 4;
  // The brightness factor falls from 1.25 in the first row to about 0.75 in the last.
  for (int y = 0; y < kTile; ++y) {
    // Light at the top, darker at the bottom; a darker rim near the edge.
    const float light = 1.25f - 0.5f * static_cast<float>(y) / kTile;
    for (int x = 0; x < kTile; ++x) {
      const float cover = Coverage(x, y);
      // Pixels outside the corners are left alone and keep the transparency that main filled in
      // beforehand.
      if (cover <= 0.0f) continue;
      // Distance to the nearest side in whole pixels; 0 to 4 form the rim, so it is five pixels
      // wide.
      const int edge = std::min({x, y, kTile - 1 - x, kTile - 1 - y});
      const float factor = edge < 5 ? light * 0.7f : light;
      // The pixel is stored, not blended, with its coverage as alpha: 0.5 becomes 127, which makes
      // the soft edge.
      pixels[(top + y) * pitch + left + x] =
          SDL_MapRGBA(atlas->format, Shade(symbol.tint.r, factor), Shade(symbol.tint.g, factor),
                      Shade(symbol.tint.b, factor), static_cast<Uint8>(255 * cover));
    }
  }
}

bool PaintName(SDL_Surface* atlas, TTF_Font* font, int left, int top, const Symbol& symbol) {
  SDL_Surface* text = TTF_RenderUTF8_Blended(font, symbol.name, symbol.text);
  SDL_Surface* shadow = TTF_RenderUTF8_Blended(font, symbol.name, SDL_Color{0, 0, 0, 140});
  if (text == nullptr || shadow == nullptr) {
    std::fprintf(stderr, "art: cannot draw \"%s\": %s\n", symbol.name, TTF_GetError());
    // Either surface may be null here, and SDL_FreeSurface accepts null, so both calls are made
    // whichever one failed.
    SDL_FreeSurface(text);
    SDL_FreeSurface(shadow);
    return false;
  }
  // Scaled to fit the tile with a margin.
  const float scale = std::min(1.0f, (kTile - 24.0f) / static_cast<float>(text->w));
  // One scale for both sides keeps the letters' proportions, and it never enlarges. A text 192
  // wide is halved to 96 and placed 12 pixels from the left side of the tile.
  const int w = static_cast<int>(text->w * scale), h = static_cast<int>(text->h * scale);
  SDL_Rect place{left + (kTile - w) / 2, top + (kTile - h) / 2, w, h};
  SDL_Rect under = place;
  under.x += 3;
  under.y += 3;
  // The shadow goes first, three pixels right and down, so that the text covers it. Both come from
  // the same name and font and therefore share one size.
  SDL_BlitScaled(shadow, nullptr, atlas, &under);
  SDL_BlitScaled(text, nullptr, atlas, &place);
  SDL_FreeSurface(text);
  SDL_FreeSurface(shadow);
  return true;
}

// Hands the status back so that callers can print and return in one statement: 0 for requested
// help, 2 for a wrong command line.
int Usage(FILE* out, int status) {
  std::fprintf(out,
               "usage: art --font FILE.ttf --out DIR\n"
               "  writes DIR/Symbols.png (the slot symbols' tiles) and DIR/Symbols.json (its atlas)\n");
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  std::string fontPath, outDir;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help" || option == "-h") return Usage(stdout, 0);
    // An option that comes last has no value, so it drops through to the error below and is
    // reported as missing its value.
    if ((option == "--font" || option == "--out") && i + 1 < argc) {
      (option == "--font" ? fontPath : outDir) = argv[++i];
      continue;
    }
    std::fprintf(stderr, "art: %s option %s\n",
                 option == "--font" || option == "--out" ? "a value is missing for the" : "unknown", option.c_str());
    return Usage(stderr, 2);
  }
  if (fontPath.empty() || outDir.empty()) return Usage(stderr, 2);
  std::error_code error;
  std::filesystem::create_directories(outDir, error);
  // The check on the folder decides, not the result of creating it, because a folder that already
  // exists is fine. The error code overloads keep both calls from throwing.
  if (!std::filesystem::is_directory(outDir, error)) {
    std::fprintf(stderr, "art: cannot use the folder %s\n", outDir.c_str());
    return 1;
  }
  if (TTF_Init() != 0) {
    std::fprintf(stderr, "art: %s\n", TTF_GetError());
    return 1;
  }
  TTF_Font* font = TTF_OpenFont(fontPath.c_str(), 80);
  if (font == nullptr) {
    std::fprintf(stderr, "art: cannot open the font %s: %s\n", fontPath.c_str(), TTF_GetError());
    TTF_Quit();
    return 1;
  }
  const int count = static_cast<int>(std::size(kSymbols));
  // Rounds up, so a partly filled row still gets space: 6 symbols need 2 rows, 7 would need 3.
  const int rows = (count + kColumns - 1) / kColumns;
  SDL_Surface* atlas = SDL_CreateRGBSurfaceWithFormat(0, kColumns * kTile, rows * kTile, 32, SDL_PIXELFORMAT_RGBA32);
  nlohmann::json sprites = nlohmann::json::array();
  // Carries success through the remaining steps: after a failure the loop stops and the picture is
  // not saved, but the clean-up below still runs.
  bool drawn = atlas != nullptr;
  if (drawn) SDL_FillRect(atlas, nullptr, SDL_MapRGBA(atlas->format, 0, 0, 0, 0));
  for (int i = 0; drawn && i < count; ++i) {
    const int left = (i % kColumns) * kTile, top = (i / kColumns) * kTile;
    PaintTile(atlas, left, top, kSymbols[i]);
    drawn = PaintName(atlas, font, left, top, kSymbols[i]);
    // The rectangle repeats the position just painted, in atlas pixels counted from the top left.
    sprites.push_back({{"name", kSymbols[i].name}, {"x", left}, {"y", top}, {"width", kTile}, {"height", kTile}});
  }
  const std::filesystem::path png = std::filesystem::path(outDir) / "Symbols.png";
  if (drawn && IMG_SavePNG(atlas, png.c_str()) != 0) {
    std::fprintf(stderr, "art: cannot write %s: %s\n", png.c_str(), IMG_GetError());
    drawn = false;
  }
  SDL_FreeSurface(atlas);
  // The font must be closed before TTF_Quit shuts the library down.
  TTF_CloseFont(font);
  TTF_Quit();
  // The template is written only once the picture is saved, so a failed drawing leaves an existing
  // template as it was.
  if (!drawn) return 1;
  // The texture path is fixed and does not follow --out, so it fits only when the picture ends up
  // in Demo/Atlases.
  const nlohmann::json atlasTemplate = {{"name", "Symbols"},
                                        {"components",
                                         {{{"type", "UIAtlas"},
                                           {"texture", {{"asset", "Demo/Atlases/Symbols.png"}}},
                                           {"pixelSize", 1},
                                           {"sprites", sprites}}}}};
  std::ofstream out(std::filesystem::path(outDir) / "Symbols.json");
  out << atlasTemplate.dump(1) << "\n";
  // A file that could not be opened is caught here too, since the stream stays in its failed
  // state.
  if (!out) {
    std::fprintf(stderr, "art: cannot write the atlas template\n");
    return 1;
  }
  std::printf("art: %d symbols in %s\n", count, png.c_str());
  return 0;
}
