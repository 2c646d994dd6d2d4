/*
 * Turns a Frame into SDL draw calls, camera by camera: a background fill, the commands in frame
 * order, then the camera's image effects over its viewport. A command's quads become screen points
 * that go out as filtered copies, as plain triangles, or cut along soft clip edges with faded
 * alpha; the guide mask is computed pixel by pixel instead. Uploaded textures are cached by
 * texture id and replaced when the version changes. World, viewport and engine pictures have y up
 * while SDL has y down, so rows, texture v and rectangles are flipped on the way.
 */
#include "engine/render/offscreen/sdl_frame_drawer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/render/guide_mask.h"

namespace kelvo {
namespace {

// Clamps first, so overbright or negative colours cannot wrap round in the byte; 0.5 gives 127.5,
// which rounds to 128.
std::uint8_t ToByte(float value) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

// Perceived brightness, the weights of the grey drawing program.
float Luminance(float r, float g, float b) { return 0.299f * r + 0.587f * g + 0.114f * b; }

// A point of a polygon on its way to the screen: position in screen pixels
// (y down), texture coordinate and colour, all interpolated together.
struct ScreenPoint {
  float x, y, u, v, r, g, b, a;
};

// Straight interpolation of all eight values: t = 0 gives p, t = 1 gives q.
ScreenPoint Mix(const ScreenPoint& p, const ScreenPoint& q, float t) {
  return {p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, p.u + (q.u - p.u) * t, p.v + (q.v - p.v) * t,
          p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t, p.a + (q.a - p.a) * t};
}

// Cuts a convex polygon along the line where coordinate `axis` (0 x, 1 y)
// equals `at` into the parts below and above it.
void Split(const std::vector<ScreenPoint>& polygon, int axis, float at, std::vector<ScreenPoint>& below,
           std::vector<ScreenPoint>& above) {
  below.clear();
  above.clear();
  const std::size_t n = polygon.size();
  for (std::size_t i = 0; i < n; ++i) {
    const ScreenPoint& p = polygon[i];
    const ScreenPoint& q = polygon[(i + 1) % n];
    const float pv = axis == 0 ? p.x : p.y;
    const float qv = axis == 0 ? q.x : q.y;
    // A corner exactly on the line goes to both sides, so the two parts share that edge and no gap
    // opens between them.
    if (pv <= at) below.push_back(p);
    if (pv >= at) above.push_back(p);
    // Only an edge that strictly crosses the line needs a new point, which also keeps the divisor
    // away from zero. An edge from x = 0 to x = 10 cut at 4 gives t = 0.4.
    if ((pv < at && qv > at) || (pv > at && qv < at)) {
      const ScreenPoint cut = Mix(p, q, (at - pv) / (qv - pv));
      below.push_back(cut);
      above.push_back(cut);
    }
  }
  // A polygon that merely touches the line leaves one or two points on the far side; these have no
  // area and are dropped.
  if (below.size() < 3) below.clear();
  if (above.size() < 3) above.clear();
}

// Splits polygons at the inner edges of a soft clip so the fade, set per
// vertex, runs straight across each band.
std::vector<std::vector<ScreenPoint>> SplitAtSoftEdges(std::vector<ScreenPoint> quad, float left, float right,
                                                       float top, float bottom, float softX, float softY) {
  std::vector<std::vector<ScreenPoint>> pieces{std::move(quad)};
  // Outer edges too: the fade starts at the edge, not where the quad does.
  const std::pair<int, float> cuts[] = {{0, left},         {0, right},         {1, top},         {1, bottom},
                                        {0, left + softX}, {0, right - softX}, {1, top + softY}, {1, bottom - softY}};
  std::vector<ScreenPoint> below, above;
  // Each cut works on the pieces left by the cuts before it. With left 0, right 100 and softX 10,
  // a quad from x = -20 to 120 ends as five columns with borders at 0, 10, 90 and 100. An axis
  // without softness is not cut at all.
  for (const auto& [axis, at] : cuts) {
    if ((axis == 0 && softX <= 0.0f) || (axis == 1 && softY <= 0.0f)) continue;
    std::vector<std::vector<ScreenPoint>> next;
    for (const auto& piece : pieces) {
      Split(piece, axis, at, below, above);
      if (!below.empty()) next.push_back(below);
      if (!above.empty()) next.push_back(above);
    }
    pieces = std::move(next);
  }
  return pieces;
}

// SDL's software renderer reads a triangle's texture coordinates as texel
// indices (truncated) and stops one texel short of the largest: a quad over
// texels [a, b) showed only b - a - 1 of them across its b - a pixels, one
// column and row doubled (a thin stem drawn twice as thick). Each axis is
// stretched so the quad's largest coordinate lands one texel further (the
// uploaded picture repeats its last column and row for that); a quarter
// texel keeps the truncation clear of the texel below.
void ToSoftwareTexels(std::vector<ScreenPoint>& quad, int width, int height) {
  auto remap = [&quad](float ScreenPoint::*axis, int size) {
    float lo = quad.front().*axis, hi = lo;
    for (const ScreenPoint& p : quad) {
      lo = std::min(lo, p.*axis);
      hi = std::max(hi, p.*axis);
    }
    for (ScreenPoint& p : quad) {
      float texel = p.*axis * static_cast<float>(size);
      // Adds 0 at the quad's low edge and 1 at its high edge. On an 8-texel axis, u from 0.25 to
      // 0.5 becomes texels 2.25 to 5.25, so two pixels sample 2.25 and 3.75, which truncate to
      // texels 2 and 3.
      if (hi > lo) texel += (p.*axis - lo) / (hi - lo);
      // Divides by size + 1 because Upload makes the texture one texel larger each way for the
      // software renderer; the two must change together.
      p.*axis = (texel + 0.25f) / static_cast<float>(size + 1);
    }
  };
  remap(&ScreenPoint::u, width);
  remap(&ScreenPoint::v, height);
}

// SDL's software renderer filters only its copies: a screen-aligned quad of
// one colour with a filtered texture is drawn as one. False when the quad is
// not such a one, or SDL refused it.
bool CopyLinear(SDL_Renderer* renderer, SDL_Texture* texture, const std::vector<ScreenPoint>& quad, int width,
                int height) {
  // Corners as widgets give them: bottom-left, top-left, top-right,
  // bottom-right, one colour.
  const ScreenPoint &p0 = quad[0], &p1 = quad[1], &p2 = quad[2], &p3 = quad[3];
  // The tolerance absorbs float error from the camera transform and serves positions, texture
  // coordinates and colours alike.
  const auto same = [](float a, float b) { return std::fabs(a - b) < 1e-4f; };
  const bool rectangle = same(p0.x, p1.x) && same(p2.x, p3.x) && same(p1.y, p2.y) && same(p0.y, p3.y) &&
                         same(p0.u, p1.u) && same(p2.u, p3.u) && same(p1.v, p2.v) && same(p0.v, p3.v);
  // A copy has a single colour modulation for the whole texture, so a gradient quad has to go
  // through the triangle path.
  bool oneColour = true;
  for (const ScreenPoint& p : quad) {
    oneColour = oneColour && same(p.r, p0.r) && same(p.g, p0.g) && same(p.b, p0.b) && same(p.a, p0.a);
  }
  if (!rectangle || !oneColour || same(p0.x, p2.x) || same(p0.y, p2.y)) return false;
  const float u0 = std::clamp(std::min(p0.u, p2.u), 0.0f, 1.0f), u1 = std::clamp(std::max(p0.u, p2.u), 0.0f, 1.0f);
  const float v0 = std::clamp(std::min(p1.v, p0.v), 0.0f, 1.0f), v1 = std::clamp(std::max(p1.v, p0.v), 0.0f, 1.0f);
  // Scaled by the texture's own size, not the padded upload size, so the repeated column and row
  // stay out of the copy. This needs the coordinates as they were before ToSoftwareTexels. For a
  // width of 64, u from 0.25 to 0.5 gives x = 16 and w = 16.
  const SDL_Rect source{static_cast<int>(std::lround(u0 * width)), static_cast<int>(std::lround(v0 * height)),
                        static_cast<int>(std::lround((u1 - u0) * width)),
                        static_cast<int>(std::lround((v1 - v0) * height))};
  if (source.w <= 0 || source.h <= 0) return false;
  // Whole-pixel edges match what the triangle path does for the software renderer, so neighbours
  // that share an edge round it the same way and still meet.
  const float x0 = std::round(std::min(p0.x, p2.x)), x1 = std::round(std::max(p0.x, p2.x));
  const float y0 = std::round(std::min(p0.y, p2.y)), y1 = std::round(std::max(p0.y, p2.y));
  const SDL_FRect target{x0, y0, x1 - x0, y1 - y0};
  // Texture coordinates running against the screen's axes are a mirror.
  int flip = SDL_FLIP_NONE;
  if ((p0.x < p2.x) != (p0.u < p2.u)) flip |= SDL_FLIP_HORIZONTAL;
  // p1 is the top corner and p0 the bottom one. The caller has already turned v to run down, so an
  // upright picture has both the smaller y and the smaller v at p1.
  if ((p1.y < p0.y) != (p1.v < p0.v)) flip |= SDL_FLIP_VERTICAL;
  SDL_SetTextureColorMod(texture, ToByte(p0.r), ToByte(p0.g), ToByte(p0.b));
  SDL_SetTextureAlphaMod(texture, ToByte(p0.a));
  const bool ok =
      SDL_RenderCopyExF(renderer, texture, &source, &target, 0.0, nullptr, static_cast<SDL_RendererFlip>(flip)) == 0;
  // The texture is cached and shared by later draws, so the tint must not stay on it.
  SDL_SetTextureColorMod(texture, 255, 255, 255);
  SDL_SetTextureAlphaMod(texture, 255);
  return ok;
}

SDL_ScaleMode ScaleModeOf(TextureFiltering filtering) {
  switch (filtering) {
    case TextureFiltering::Point:
      return SDL_ScaleModeNearest;
    case TextureFiltering::Bilinear:
      return SDL_ScaleModeLinear;
    case TextureFiltering::Trilinear:
      return SDL_ScaleModeBest;
  }
  // Reached only by a value outside the enumerators, which falls back to nearest.
  return SDL_ScaleModeNearest;
}

}  // namespace

// The software flag is found once here and then decides the upload padding, the texel stretch, the
// filtered copies and the rounding of corners. If the query fails it stays false and none of these
// apply.
SdlFrameDrawer::SdlFrameDrawer(SDL_Renderer* renderer) : renderer_(renderer) {
  SDL_RendererInfo info{};
  softwareRenderer_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

// Must run while the renderer is still alive: SDL_DestroyRenderer frees the renderer's textures
// itself, and destroying them again afterwards would touch freed memory.
SdlFrameDrawer::~SdlFrameDrawer() {
  if (effectTexture_ != nullptr) SDL_DestroyTexture(effectTexture_);
  for (auto& [id, uploaded] : textures_) {
    if (uploaded.colored != nullptr) SDL_DestroyTexture(uploaded.colored);
    if (uploaded.grayed != nullptr) SDL_DestroyTexture(uploaded.grayed);
  }
}

// Makes a static SDL copy of the pixels, grey if asked, with blending on. Gives null when SDL
// cannot create the texture. The texture must not be empty, which TextureFor checks first.
SDL_Texture* SdlFrameDrawer::Upload(const Texture2D& texture, bool gray) {
  const int w = texture.width();
  const int h = texture.height();
  // The software renderer stops a texel short of the largest coordinate: a
  // copy of the last column and row one further out is what it stops at.
  const int pad = softwareRenderer_ ? 1 : 0;
  const int uploadW = w + pad;
  const int uploadH = h + pad;
  const bool argb = texture.pixelFormat() == TexturePixelFormat::ARGB32;
  SDL_Texture* uploaded = SDL_CreateTexture(renderer_, argb ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGBA32,
                                            SDL_TEXTUREACCESS_STATIC, uploadW, uploadH);
  if (uploaded == nullptr) return nullptr;
  std::vector<Color32> rows(static_cast<std::size_t>(uploadW) * uploadH);
  for (int row = 0; row < uploadH; ++row) {
    // Reads the source from its top row down. With h = 2 and padding, rows 0, 1 and 2 take y = 1,
    // 0 and 0, so the bottom row is the one repeated.
    const int y = std::max(0, h - 1 - row);  // SDL rows run top-down
    const Color32* src = texture.pixels().data() + static_cast<std::size_t>(y) * w;
    Color32* dst = rows.data() + static_cast<std::size_t>(row) * uploadW;
    for (int col = 0; col < uploadW; ++col) {
      Color32 c = src[std::min(col, w - 1)];
      if (gray) {
        // Greys the colour and leaves alpha as it is, so the shape of the picture does not change.
        const std::uint8_t l = ToByte(Luminance(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f));
        c = Color32{l, l, l, c.a};
      }
      dst[col] = c;
    }
  }
  if (argb) {
    // The rows were built as R, G, B, A bytes, so an ARGB texture needs them reordered. Both
    // formats take four bytes per pixel, hence the equal buffer sizes and pitches.
    std::vector<Color32> converted(rows.size());
    SDL_ConvertPixels(uploadW, uploadH, SDL_PIXELFORMAT_RGBA32, rows.data(), uploadW * 4, SDL_PIXELFORMAT_ARGB8888,
                      converted.data(), uploadW * 4);
    rows = std::move(converted);
  }
  SDL_UpdateTexture(uploaded, nullptr, rows.data(), uploadW * 4);
  SDL_SetTextureBlendMode(uploaded, SDL_BLENDMODE_BLEND);
  return uploaded;
}

// Gives the cached SDL texture for the coloured or grey variant, uploading it on first use. A
// missing or zero-sized texture gives null, and the command is then drawn from its vertex colours
// alone.
SDL_Texture* SdlFrameDrawer::TextureFor(const std::shared_ptr<Texture2D>& texture, bool gray) {
  if (!texture || texture->width() == 0 || texture->height() == 0) return nullptr;
  Uploaded& entry = textures_[texture->id()];
  // New pixels make both variants stale, so both go, though only the requested one is built again
  // now.
  if (entry.version != texture->version()) {
    if (entry.colored != nullptr) SDL_DestroyTexture(entry.colored);
    if (entry.grayed != nullptr) SDL_DestroyTexture(entry.grayed);
    entry.colored = nullptr;
    entry.grayed = nullptr;
    entry.version = texture->version();
    entry.source = texture;
  }
  SDL_Texture*& slot = gray ? entry.grayed : entry.colored;
  // A failed upload leaves the slot null, so the next use tries again.
  if (slot == nullptr) slot = Upload(*texture, gray);
  // Set on every use rather than at upload, so a changed filter takes effect without uploading the
  // pixels again.
  if (slot != nullptr) SDL_SetTextureScaleMode(slot, ScaleModeOf(texture->filtering()));
  return slot;
}

// Frees the copies whose source texture no longer exists. Draw calls it before any command, so the
// cache does not grow with textures that come and go.
void SdlFrameDrawer::DropDeadTextures() {
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (it->second.source.expired()) {
      if (it->second.colored != nullptr) SDL_DestroyTexture(it->second.colored);
      if (it->second.grayed != nullptr) SDL_DestroyTexture(it->second.grayed);
      // erase gives the next entry, so the iterator moves on by itself only in the other branch.
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
}

// Paints each quad into a picture of its own on the CPU, because the hole varies per pixel and
// vertex colours cannot carry it. Being clipped away counts as success; false means that SDL
// refused a texture or a copy.
bool SdlFrameDrawer::DrawGuideMask(const CameraView& camera, const kelvo::DrawCommand& command, int targetHeight) {
  static const MaterialProperties kNone;
  const MaterialProperties& properties = command.properties ? *command.properties : kNone;
  const float halfHeight = camera.orthographicSize;
  const float halfWidth = camera.orthographicSize * camera.pixelRect.width / camera.pixelRect.height;
  // Maps a screen point back to the world plane z = 0, where the hole is evaluated. With
  // orthographicSize 1 and a 200 by 100 viewport at the origin, halfWidth is 2, and sx = 150 lies
  // (0.75 - 0.5) * 4 = 1 unit right of the camera.
  const auto toWorld = [&](float sx, float sy) {
    return Vector3(camera.position.x + ((sx - camera.pixelRect.x) / camera.pixelRect.width - 0.5f) * 2.0f * halfWidth,
                   camera.position.y + ((sy - camera.pixelRect.y) / camera.pixelRect.height - 0.5f) * 2.0f * halfHeight,
                   0.0f);
  };
  Rect area = camera.pixelRect;  // screen pixels, y up
  if (command.clipped) {
    // The corners are ordered with min and max after the transform, so the result is a proper
    // rectangle whichever way the axes run.
    const Vector2 a = camera.WorldToScreen(Vector3(command.clip.xMin(), command.clip.yMin(), 0));
    const Vector2 b = camera.WorldToScreen(Vector3(command.clip.xMax(), command.clip.yMax(), 0));
    const float x0 = std::max(area.xMin(), std::min(a.x, b.x)), x1 = std::min(area.xMax(), std::max(a.x, b.x));
    const float y0 = std::max(area.yMin(), std::min(a.y, b.y)), y1 = std::min(area.yMax(), std::max(a.y, b.y));
    if (x1 <= x0 || y1 <= y0) return true;
    area = Rect::MinMaxRect(x0, y0, x1, y1);
  }
  // Drops the clip rectangle an earlier command may have left; here the limits go into the pixel
  // ranges below instead.
  SDL_RenderSetClipRect(renderer_, nullptr);
  const Texture2D* main = command.texture.get();
  // Written as q + 3 < size so that an empty list does not underflow the unsigned size; an
  // incomplete quad at the end is ignored.
  for (std::size_t q = 0; q + 3 < command.vertices.size(); q += 4) {
    const Vertex& lo = command.vertices[q];      // bottom-left
    const Vertex& hi = command.vertices[q + 2];  // top-right
    const Vector2 s0 = camera.WorldToScreen(lo.position);
    const Vector2 s1 = camera.WorldToScreen(hi.position);
    // Floor on the low edges and ceil on the high ones take in partly covered pixels: a span from
    // 10.3 to 19.2 becomes columns 10 to 19.
    const int left = std::max(static_cast<int>(std::floor(std::max(std::min(s0.x, s1.x), area.xMin()))), 0);
    const int right = std::min(static_cast<int>(std::ceil(std::min(std::max(s0.x, s1.x), area.xMax()))),
                               static_cast<int>(camera.pixelRect.xMax()));
    const int bottom = std::max(static_cast<int>(std::floor(std::max(std::min(s0.y, s1.y), area.yMin()))), 0);
    const int top = std::min(static_cast<int>(std::ceil(std::min(std::max(s0.y, s1.y), area.yMax()))), targetHeight);
    const int w = right - left, h = top - bottom;
    // Besides empty quads this skips very thin ones, since the fractions below divide by the
    // quad's width and height.
    if (w <= 0 || h <= 0 || std::fabs(s1.x - s0.x) < 1e-3f || std::fabs(s1.y - s0.y) < 1e-3f) continue;
    std::vector<Color32> pixels(static_cast<std::size_t>(w) * h);
    for (int row = 0; row < h; ++row) {
      // Samples at the pixel's centre: with top = 10, row 0 is y = 9.5 and row 3 is y = 6.5.
      const float sy = static_cast<float>(top - row) - 0.5f;  // rows run top-down
      const float fy = (sy - s0.y) / (s1.y - s0.y);
      for (int col = 0; col < w; ++col) {
        const float sx = static_cast<float>(left + col) + 0.5f;
        const float fx = (sx - s0.x) / (s1.x - s0.x);
        // The whole quad takes the colour of its first corner; the other corners' colours are not
        // read.
        Color c = lo.color;
        if (main != nullptr && main->width() > 0 && main->height() > 0) {
          const float u = lo.uv.x + (hi.uv.x - lo.uv.x) * fx;
          const float v = lo.uv.y + (hi.uv.y - lo.uv.y) * fy;
          // Nearest lookup. The clamp is needed because pixel centres in the widened border can
          // lie just outside the quad, and u = 1 would index one past the last texel.
          const int tx = std::clamp(static_cast<int>(u * static_cast<float>(main->width())), 0, main->width() - 1);
          const int ty = std::clamp(static_cast<int>(v * static_cast<float>(main->height())), 0, main->height() - 1);
          const Color32 t = main->GetPixel32(tx, ty);
          c = Color(c.r * t.r / 255.0f, c.g * t.g / 255.0f, c.b * t.b / 255.0f, c.a * t.a / 255.0f);
        }
        // A HoleAt of 1 makes the pixel fully transparent, 0 leaves its alpha alone, and values
        // between give a soft rim.
        c.a *= 1.0f - guide_mask::HoleAt(properties, toWorld(sx, sy));
        pixels[static_cast<std::size_t>(row) * w + col] = Color32{ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
      }
    }
    SDL_Texture* picture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
    if (picture == nullptr) return false;
    SDL_UpdateTexture(picture, nullptr, pixels.data(), w * 4);
    SDL_SetTextureBlendMode(picture, SDL_BLENDMODE_BLEND);
    // The picture has one texel per screen pixel, so it is copied without scaling. SDL counts from
    // the top: on a 100-pixel target, top = 90 becomes y = 10.
    const SDL_Rect target{left, targetHeight - top, w, h};
    const bool ok = SDL_RenderCopy(renderer_, picture, nullptr, &target) == 0;
    SDL_DestroyTexture(picture);
    if (!ok) return false;
  }
  return true;
}

// Draws one command as quads of four vertices with one texture, collecting triangles until a
// flush. A command with nothing visible counts as success; false means an SDL draw call failed.
bool SdlFrameDrawer::DrawCommand(const CameraView& camera, const kelvo::DrawCommand& command, int targetHeight) {
  if (command.shader == shaders::kGuideMask) return DrawGuideMask(camera, command, targetHeight);
  const bool gray = command.shader == shaders::kGrayed;
  SDL_Texture* texture = TextureFor(command.texture, gray);
  const std::size_t quads = command.vertices.size() / 4;
  if (quads == 0) return true;
  // The camera's viewport, narrowed to the command's clip rectangle (screen
  // pixels, y up).
  float left = camera.pixelRect.x;
  float bottom = camera.pixelRect.y;
  float right = camera.pixelRect.x + camera.pixelRect.width;
  float top = camera.pixelRect.y + camera.pixelRect.height;
  float softX = 0.0f, softY = 0.0f;
  if (command.clipped) {
    const Vector2 a = camera.WorldToScreen(Vector3(command.clip.xMin(), command.clip.yMin(), 0));
    const Vector2 b = camera.WorldToScreen(Vector3(command.clip.xMax(), command.clip.yMax(), 0));
    left = std::max(left, std::min(a.x, b.x));
    right = std::min(right, std::max(a.x, b.x));
    bottom = std::max(bottom, std::min(a.y, b.y));
    top = std::min(top, std::max(a.y, b.y));
    if (right <= left || top <= bottom) return true;  // clipped away entirely
    // The difference of two transformed points turns the softness from a world length into pixels,
    // as the camera's position cancels out.
    const Vector2 s0 = camera.WorldToScreen(Vector3(0, 0, 0));
    const Vector2 s1 = camera.WorldToScreen(Vector3(command.softness.x, command.softness.y, 0));
    // Capped at half the clip size so the two fades meet in the middle instead of overlapping: a
    // softness of 15 in a 20-pixel clip becomes 10.
    softX = std::min(std::fabs(s1.x - s0.x), (right - left) / 2.0f);
    softY = std::min(std::fabs(s1.y - s0.y), (top - bottom) / 2.0f);
  }
  // Screen y runs down for SDL.
  const float screenTop = static_cast<float>(targetHeight) - top;
  const float screenBottom = static_cast<float>(targetHeight) - bottom;
  // Alpha factor from the distance to the nearer edge on each axis, with the axes multiplied. With
  // softX = 10, a point 5 pixels inside the left edge gets 0.5 and one on or beyond the edge gets
  // 0.
  auto fade = [&](float x, float y) {
    float f = 1.0f;
    if (softX > 0.0f) f *= std::clamp(std::min(x - left, right - x) / softX, 0.0f, 1.0f);
    if (softY > 0.0f) f *= std::clamp(std::min(y - screenTop, screenBottom - y) / softY, 0.0f, 1.0f);
    return f;
  };
  vertices_.clear();
  indices_.clear();
  vertices_.reserve(quads * 4);
  indices_.reserve(quads * 6);
  auto emit = [&](const ScreenPoint& p, float alphaScale) {
    SDL_Vertex out{};
    // The software renderer cuts positions down to whole pixels: a corner a
    // hair left of a pixel edge (float error of the UI scale) moved a whole
    // pixel. The nearest edge is what a pixel-centre rasterizer would pick.
    out.position = softwareRenderer_ ? SDL_FPoint{std::round(p.x), std::round(p.y)} : SDL_FPoint{p.x, p.y};
    out.color = SDL_Color{ToByte(p.r), ToByte(p.g), ToByte(p.b), ToByte(p.a * alphaScale)};
    out.tex_coord = SDL_FPoint{std::clamp(p.u, 0.0f, 1.0f), std::clamp(p.v, 0.0f, 1.0f)};
    vertices_.push_back(out);
  };
  const bool soft = softX > 0.0f || softY > 0.0f;
  SDL_Rect clip{static_cast<int>(std::lround(left)), static_cast<int>(std::lround(targetHeight - top)),
                static_cast<int>(std::lround(right - left)), static_cast<int>(std::lround(top - bottom))};
  SDL_RenderSetClipRect(renderer_, &clip);
  // Sends the collected triangles and empties both lists, so the next base index starts from 0
  // again. With nothing collected it succeeds without a call.
  const auto flush = [&] {
    const bool ok =
        indices_.empty() || SDL_RenderGeometry(renderer_, texture, vertices_.data(), static_cast<int>(vertices_.size()),
                                               indices_.data(), static_cast<int>(indices_.size())) == 0;
    vertices_.clear();
    indices_.clear();
    return ok;
  };
  for (std::size_t q = 0; q < quads; ++q) {
    std::vector<ScreenPoint> corners;
    corners.reserve(4);
    for (std::size_t k = 0; k < 4; ++k) {
      const Vertex& v = command.vertices[q * 4 + k];
      const Vector2 screen = camera.WorldToScreen(v.position);
      Color c = v.color;
      // The grey program needs grey on both sides: Upload has greyed the texels and this greys the
      // vertex tint, so their product stays grey.
      if (gray) {
        const float l = Luminance(c.r, c.g, c.b);
        c = Color(l, l, l, c.a);
      }
      // v is turned over because the uploaded rows run top-down, as y is turned over for the
      // screen.
      corners.push_back(
          {screen.x, static_cast<float>(targetHeight) - screen.y, v.uv.x, 1.0f - v.uv.y, c.r, c.g, c.b, c.a});
    }
    // Only the software renderer needs this. Filtered quads without soft edges try the copy first;
    // those it turns down get the texel stretch and join the triangles. Soft quads cannot use the
    // copy, as their alpha varies from corner to corner.
    if (softwareRenderer_ && texture != nullptr) {
      if (command.texture->filtering() != TextureFiltering::Point && !soft) {
        // Flushed first, so the quads keep their order.
        if (!flush()) return false;
        if (CopyLinear(renderer_, texture, corners, command.texture->width(), command.texture->height())) continue;
      }
      ToSoftwareTexels(corners, command.texture->width(), command.texture->height());
    }
    if (!soft) {
      const int base = static_cast<int>(vertices_.size());
      for (const ScreenPoint& p : corners) emit(p, 1.0f);
      // Two triangles that share the diagonal from corner 0 to corner 2.
      for (int k : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + k);
      continue;
    }
    for (const auto& piece : SplitAtSoftEdges(std::move(corners), left, right, screenTop, screenBottom, softX, softY)) {
      const int base = static_cast<int>(vertices_.size());
      for (const ScreenPoint& p : piece) emit(p, fade(p.x, p.y));
      // The pieces are convex, so a fan from the first point covers them: five points give the
      // triangles 0-1-2, 0-2-3 and 0-3-4.
      for (int k = 1; k + 1 < static_cast<int>(piece.size()); ++k) {
        indices_.push_back(base);
        indices_.push_back(base + k);
        indices_.push_back(base + k + 1);
      }
    }
  }
  return flush();
}

// Draws the whole frame and stops at the first failure with false. The clip rectangle is cleared
// on every way out, so it cannot cut the caller's later drawing or reading.
bool SdlFrameDrawer::Draw(const Frame& frame, int targetWidth, int targetHeight, std::string* error) {
  DropDeadTextures();
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  // Clears the entire target to black, so areas outside the viewports show nothing of the previous
  // frame.
  SDL_RenderClear(renderer_);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  // Runs through frame.order once and is never set back, so the order must be grouped by rising
  // camera index; each camera takes the run of entries that carry its own index.
  std::size_t next = 0;
  for (int cameraIndex = 0; cameraIndex < static_cast<int>(frame.cameras.size()); ++cameraIndex) {
    const CameraView& camera = frame.cameras[cameraIndex];
    // A skybox is drawn as its plain background colour. With other clear flags the camera draws
    // over what the cameras before it left.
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
    // Runs before the next camera draws, so the effects see this viewport with what earlier
    // cameras left in it, and later cameras stay unaffected.
    if (!camera.effects.empty() && !RunImageEffects(camera, targetHeight, error)) {
      SDL_RenderSetClipRect(renderer_, nullptr);
      return false;
    }
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
  return true;
}

// Reads the viewport back, passes it through the active effects in list order and copies the
// result over the same area. An empty viewport has nothing to process and succeeds.
bool SdlFrameDrawer::RunImageEffects(const CameraView& camera, int targetHeight, std::string* error) {
  const int width = static_cast<int>(camera.pixelRect.width);
  const int height = static_cast<int>(camera.pixelRect.height);
  if (width <= 0 || height <= 0) return true;
  SDL_RenderSetClipRect(renderer_, nullptr);
  const SDL_Rect area{static_cast<int>(camera.pixelRect.x),
                      targetHeight - static_cast<int>(camera.pixelRect.y) - height, width, height};
  std::vector<Color32> topDown(static_cast<std::size_t>(width) * height);
  if (SDL_RenderReadPixels(renderer_, &area, SDL_PIXELFORMAT_RGBA32, topDown.data(), width * 4) != 0) {
    if (error != nullptr)
      *error = std::string("reading the camera picture for its image effects failed: ") + SDL_GetError();
    return false;
  }
  auto source = RenderTexture::GetTemporary(width, height);
  for (int y = 0; y < height; ++y) {
    // SDL gives rows top-down and the effects work on bottom-up pictures, so row 0 goes to height
    // - 1; the loop after the effects turns it back.
    std::copy_n(topDown.begin() + static_cast<std::ptrdiff_t>(y) * width, width,
                source->pixels().begin() + static_cast<std::ptrdiff_t>(height - 1 - y) * width);
  }
  for (const Handle<ImageEffect>& handle : camera.effects) {
    ImageEffect* effect = handle.get();
    // A handle whose effect is gone or switched off is passed over, and the picture goes on to the
    // next effect unchanged.
    if (effect == nullptr || !effect->isActiveAndEnabled()) continue;
    auto destination = RenderTexture::GetTemporary(width, height);
    effect->OnRenderImage(*source, *destination);
    // The old source is released only after the effect has read it; the destination then becomes
    // the next source, so at most two temporaries are held at once.
    RenderTexture::ReleaseTemporary(source);
    source = destination;
  }
  for (int y = 0; y < height; ++y) {
    std::copy_n(source->pixels().begin() + static_cast<std::ptrdiff_t>(height - 1 - y) * width, width,
                topDown.begin() + static_cast<std::ptrdiff_t>(y) * width);
  }
  RenderTexture::ReleaseTemporary(source);
  // The streaming texture is kept between calls and made anew only when the viewport size differs.
  // After a failed creation it is null, so the next call tries again.
  if (effectTexture_ == nullptr || effectWidth_ != width || effectHeight_ != height) {
    if (effectTexture_ != nullptr) SDL_DestroyTexture(effectTexture_);
    effectTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, width, height);
    effectWidth_ = width;
    effectHeight_ = height;
  }
  if (effectTexture_ == nullptr || SDL_UpdateTexture(effectTexture_, nullptr, topDown.data(), width * 4) != 0) {
    if (error != nullptr) *error = std::string("uploading the image effect's picture failed: ") + SDL_GetError();
    return false;
  }
  // The processed picture must replace the area, not blend over the unprocessed one through its
  // own alpha.
  SDL_SetTextureBlendMode(effectTexture_, SDL_BLENDMODE_NONE);
  return SDL_RenderCopy(renderer_, effectTexture_, nullptr, &area) == 0;
}

// Reads the target into a new bottom-up texture, or gives null with a reason. Width and height
// must be the target's size, because the null area reads all of it into a buffer of just that many
// pixels.
std::shared_ptr<Texture2D> SdlFrameDrawer::Read(int width, int height, std::string* error) const {
  std::vector<Color32> top(static_cast<std::size_t>(width) * height);
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, top.data(), width * 4) != 0) {
    if (error != nullptr) *error = std::string("reading the picture back failed: ") + SDL_GetError();
    return nullptr;
  }
  std::vector<Color32> bottomUp(top.size());
  for (int y = 0; y < height; ++y) {
    // Turns the rows over: with a height of 3, rows 0, 1 and 2 go to 2, 1 and 0.
    std::copy_n(top.begin() + static_cast<std::ptrdiff_t>(y) * width, width,
                bottomUp.begin() + static_cast<std::ptrdiff_t>(height - 1 - y) * width);
  }
  auto texture = std::make_shared<Texture2D>();
  texture->SetPixels32(width, height, std::move(bottomUp));
  return texture;
}

}  // namespace kelvo
