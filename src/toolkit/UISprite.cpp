/*
 * Builds the quads that draw one named sprite of an atlas: as a plain picture, with fixed borders,
 * as repeated tiles or as a partial fill. OnFill looks the sprite up and passes it to the fill for
 * the current type, which takes its rectangle from drawingDimensions and its texture coordinates
 * from the atlas, applies the flip and appends to the geometry. The code also exchanges the sprite
 * name by language. For that, the two language lists, matched by position, must be filled by
 * ResetMuliteLanguage or ReadFields before InitLanguageList picks from them.
 */
#include "toolkit/UISprite.h"

#include <algorithm>
#include <cmath>

#include "engine/core/fields.h"
#include "engine/core/transform.h"
#include "engine/math/mathf.h"
#include "engine/prefs/prefs.h"

namespace kelvo::gui {
namespace {

// A point of a fill: position and texture coordinate together.
struct Corner {
  Vector2 pos;
  Vector2 uv;
  // Position and texture coordinate go through the same arithmetic, so a point blended from others
  // gets the matching spot of the picture.
  Corner operator+(const Corner& o) const { return {pos + o.pos, uv + o.uv}; }
  Corner operator-(const Corner& o) const { return {pos - o.pos, uv - o.uv}; }
  Corner operator*(float s) const { return {pos * s, uv * s}; }
};

void AddQuad(UIGeometry& g, const Corner& a, const Corner& b, const Corner& c, const Corner& d, const Color& color) {
  for (const Corner* corner : {&a, &b, &c, &d}) {
    g.verts.emplace_back(corner->pos.x, corner->pos.y, 0.0f);
    g.uvs.push_back(corner->uv);
    g.cols.push_back(color);
  }
}

// One quarter of a radial fill. The quarter is the parallelogram with
// centre `c`, the edge point where the sweep starts `s`, the far corner and
// the edge point where it ends `e`; `amount` (0..1) of the 90-degree sweep
// from c->s towards c->e is drawn.
void FillQuarter(UIGeometry& g, const Corner& c, const Corner& s, const Corner& e, float amount, const Color& color) {
  if (amount <= 0.0f) return;
  const Corner k = s + e - c;  // the far corner
  // In the quarter's own unit square: c = (0,0), s = (0,1), e = (1,0).
  auto at = [&](float x, float y) { return c + (e - c) * x + (s - c) * y; };
  if (amount >= 1.0f) {
    AddQuad(g, c, s, k, e, color);
    return;
  }
  const float angle = amount * Mathf::PI / 2.0f;
  // Up to half of the sweep the ray leaves through the edge s..k. An amount of 0.25 is 22.5
  // degrees, so it leaves at x = tan(22.5 degrees), about 0.41.
  if (angle <= Mathf::PI / 4.0f) {
    const Corner hit = at(std::tan(angle), 1.0f);  // on the edge s..k
    // AddQuad appends four corners, so the repeated point turns the quad into the triangle c, s,
    // hit.
    AddQuad(g, c, s, hit, hit, color);
  } else {
    // Past 45 degrees the angle is measured from the other side: an amount of 0.75 leaves at y =
    // tan(22.5 degrees), about 0.41, and the far corner belongs to the shape.
    const Corner hit = at(1.0f, std::tan(Mathf::PI / 2.0f - angle));  // on the edge k..e
    AddQuad(g, c, s, k, hit, color);
  }
}

// The defaults apply until SetLanguageSources is called: the language comes from the preferences,
// and the empty common list makes ResetMuliteLanguage do nothing.
struct LanguageSources {
  std::function<std::string()> selected = [] { return Prefs::GetString("SelectLanguage", "en"); };
  std::function<std::vector<std::string>()> common = [] { return std::vector<std::string>{}; };
};

LanguageSources& languages() {
  static LanguageSources sources;
  return sources;
}

}  // namespace

void UISprite::SetLanguageSources(std::function<std::string()> selectedLanguage,
                                  std::function<std::vector<std::string>()> commonLanguages) {
  // Starting from the defaults means that an empty function restores its default instead of
  // keeping the source set before.
  languages() = LanguageSources{};
  if (selectedLanguage) languages().selected = std::move(selectedLanguage);
  if (commonLanguages) languages().common = std::move(commonLanguages);
}

void UISprite::ResetMuliteLanguage() {
  if (!mIsMulitLanguage) return;
  const std::vector<std::string> common = languages().common();
  // Leaves the lists untouched, so those read from the fields survive when no common languages are
  // given.
  if (common.empty()) return;
  mMulitLanguageList.assign(common.size(), std::string());
  mCommonSupLang.assign(common.size(), std::string());
  // The last three characters are cut off as the language suffix: "title_en" gives "title", and
  // the code "fr" then looks for "title_fr". A name shorter than three characters gives an empty
  // stem.
  const std::string stem = spriteName_.size() >= 3 ? spriteName_.substr(0, spriteName_.size() - 3) : std::string();
  const UIAtlas* a = atlas_.get();
  for (std::size_t i = 0; i < common.size(); ++i) {
    std::string code = common[i];
    std::transform(code.begin(), code.end(), code.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    mCommonSupLang[i] = code;
    const std::string candidate = stem + "_" + code;
    // A language without a sprite in the atlas keeps an empty entry, so both lists stay matched by
    // position. InitLanguageList leaves the current sprite alone for such an entry.
    if (a != nullptr && a->GetSprite(candidate) != nullptr) mMulitLanguageList[i] = candidate;
  }
}

void UISprite::InitLanguageList() {
  const std::string language = languages().selected();
  for (std::size_t i = 0; i < mCommonSupLang.size(); ++i) {
    if (mCommonSupLang[i] != language) continue;
    if (i >= mMulitLanguageList.size() || mMulitLanguageList[i].empty()) return;
    setSpriteName(mMulitLanguageList[i]);
    // Has to follow the change of name, since the size is taken from the sprite that the current
    // name finds.
    if (mIsMulitLanguageSnap) MakePixelPerfect();
    return;
  }
}

void UISprite::setAtlas(UIAtlas* atlas) {
  atlas_ = atlas != nullptr ? atlas->handle<UIAtlas>() : Handle<UIAtlas>();
  // A new atlas may lack the sprite too, so OnFill may warn once more.
  warnedMissing_ = false;
  MarkAsChanged();
}

void UISprite::setSpriteName(std::string name) {
  if (name == spriteName_) return;
  spriteName_ = std::move(name);
  warnedMissing_ = false;
  MarkAsChanged();
}

const UISpriteData* UISprite::GetAtlasSprite() const {
  const UIAtlas* a = atlas_.get();
  return a != nullptr ? a->GetSprite(spriteName_) : nullptr;
}

void UISprite::setType(Type type) {
  if (type == type_) return;
  type_ = type;
  MarkAsChanged();
}
void UISprite::setFlip(Flip flip) {
  if (flip == flip_) return;
  flip_ = flip;
  MarkAsChanged();
}
void UISprite::setFillDirection(FillDirection direction) {
  if (direction == fillDirection_) return;
  fillDirection_ = direction;
  MarkAsChanged();
}
void UISprite::setFillAmount(float amount) {
  // std::clamp lets NaN through, and as NaN never equals itself, it would count as a change on
  // every call.
  amount = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
  if (amount == fillAmount_) return;
  fillAmount_ = amount;
  MarkAsChanged();
}
void UISprite::setInvert(bool invert) {
  if (invert == invert_) return;
  invert_ = invert;
  MarkAsChanged();
}
void UISprite::setFillCenter(bool fill) {
  if (fill == fillCenter_) return;
  fillCenter_ = fill;
  MarkAsChanged();
}

std::shared_ptr<Material> UISprite::material() const {
  // A material set on the widget itself takes precedence over the atlas's, and mainTexture follows
  // the same choice.
  if (std::shared_ptr<Material> own = UIWidget::material()) return own;
  const UIAtlas* a = atlas_.get();
  return a != nullptr ? a->spriteMaterial() : nullptr;
}

std::shared_ptr<Texture2D> UISprite::mainTexture() const {
  const std::shared_ptr<Material> mat = material();
  return mat ? mat->mainTexture() : nullptr;
}

Vector4 UISprite::drawingDimensions() const {
  Vector4 d = UIWidget::drawingDimensions();
  const UISpriteData* sprite = GetAtlasSprite();
  // Sliced and tiled sprites fill the whole rectangle and leave the padding out of account.
  if (sprite == nullptr || type_ == Type::Sliced || type_ == Type::Tiled) return d;
  // Padding is empty margin of the picture: keep it in proportion.
  const float outerW = static_cast<float>(sprite->width + sprite->paddingLeft + sprite->paddingRight);
  const float outerH = static_cast<float>(sprite->height + sprite->paddingTop + sprite->paddingBottom);
  if (outerW <= 0.0f || outerH <= 0.0f) return d;
  // Widget units per sprite pixel. A sprite 80 wide with 10 of padding on both sides, in a widget
  // 200 wide, gets 200 / 100 = 2, so the picture starts 20 in from the left and ends 20 before the
  // right.
  const float sx = (d.z - d.x) / outerW;
  const float sy = (d.w - d.y) / outerH;
  const bool flipX = flip_ == Flip::Horizontally || flip_ == Flip::Both;
  const bool flipY = flip_ == Flip::Vertically || flip_ == Flip::Both;
  // A mirrored picture has its margins mirrored too, so a flip exchanges the paddings of opposite
  // sides.
  const float left = static_cast<float>(flipX ? sprite->paddingRight : sprite->paddingLeft);
  const float right = static_cast<float>(flipX ? sprite->paddingLeft : sprite->paddingRight);
  const float bottom = static_cast<float>(flipY ? sprite->paddingTop : sprite->paddingBottom);
  const float top = static_cast<float>(flipY ? sprite->paddingBottom : sprite->paddingTop);
  return {d.x + left * sx, d.y + bottom * sy, d.z - right * sx, d.w - top * sy};
}

Vector4 UISprite::FlippedUv(const Rect& uv) const {
  Vector4 out{uv.xMin(), uv.yMin(), uv.xMax(), uv.yMax()};
  // Exchanging opposite texture edges mirrors the picture while its corners on the screen stay
  // where they are.
  if (flip_ == Flip::Horizontally || flip_ == Flip::Both) std::swap(out.x, out.z);
  if (flip_ == Flip::Vertically || flip_ == Flip::Both) std::swap(out.y, out.w);
  return out;
}

void UISprite::OnFill(UIGeometry& geometry) {
  const UISpriteData* sprite = GetAtlasSprite();
  if (sprite == nullptr) {
    // Logged once until the atlas or the name is changed through its setter. An empty name draws
    // nothing and gives no warning.
    if (!warnedMissing_ && !spriteName_.empty()) {
      warnedMissing_ = true;
      Log::Warning("UISprite \"" + gameObject()->name() + "\": no sprite \"" + spriteName_ + "\" in " +
                   (atlas_.alive() ? "its atlas" : "a missing atlas"));
    }
    return;
  }
  switch (type_) {
    case Type::Simple:
      FillSimple(geometry, *sprite);
      break;
    case Type::Sliced:
      FillSliced(geometry, *sprite);
      break;
    case Type::Tiled:
      FillTiled(geometry, *sprite);
      break;
    case Type::Filled:
      FillFilled(geometry, *sprite);
      break;
  }
}

void UISprite::FillSimple(UIGeometry& g, const UISpriteData& sprite) {
  const Vector4 d = drawingDimensions();
  const Vector4 uv = FlippedUv(atlas_->UvRect(sprite.x, sprite.y, sprite.width, sprite.height));
  g.AddQuad(d.x, d.y, d.z, d.w, uv.x, uv.y, uv.z, uv.w, fillColor());
}

void UISprite::FillSliced(UIGeometry& g, const UISpriteData& sprite) {
  if (!sprite.hasBorder()) {
    // The type is still Sliced here, so drawingDimensions goes on ignoring the padding.
    FillSimple(g, sprite);
    return;
  }
  const Vector4 d = drawingDimensions();
  const float pixel = atlas_->pixelSize();
  const bool flipX = flip_ == Flip::Horizontally || flip_ == Flip::Both;
  const bool flipY = flip_ == Flip::Vertically || flip_ == Flip::Both;
  float bl = sprite.borderLeft * pixel, br = sprite.borderRight * pixel;
  float bb = sprite.borderBottom * pixel, bt = sprite.borderTop * pixel;
  // The borders change sides together with the texture cuts swapped further down. Doing only one
  // of the two would match a border's width with the texture of the opposite one.
  if (flipX) std::swap(bl, br);
  if (flipY) std::swap(bb, bt);
  // A widget narrower than its borders shrinks them in proportion.
  const float w = d.z - d.x, h = d.w - d.y;
  // Borders of 30 and 10 in a width of 20 are scaled by 0.5 to 15 and 5. The middle column is then
  // left with no width and is skipped below.
  if (bl + br > w && bl + br > 0) {
    const float k = w / (bl + br);
    bl *= k;
    br *= k;
  }
  if (bb + bt > h && bb + bt > 0) {
    const float k = h / (bb + bt);
    bb *= k;
    bt *= k;
  }
  const float xs[4] = {d.x, d.x + bl, d.z - br, d.z};
  const float ys[4] = {d.y, d.y + bb, d.w - bt, d.w};
  // Texture coordinates of the same cuts (the borders in atlas pixels).
  const Rect outer = atlas_->UvRect(sprite.x, sprite.y, sprite.width, sprite.height);
  // The top border is added to y because sprite coordinates run downwards from the top, while the
  // rows drawn below run upwards from the bottom.
  const Rect inner = atlas_->UvRect(sprite.x + sprite.borderLeft, sprite.y + sprite.borderTop,
                                    sprite.width - sprite.borderLeft - sprite.borderRight,
                                    sprite.height - sprite.borderTop - sprite.borderBottom);
  float us[4] = {outer.xMin(), inner.xMin(), inner.xMax(), outer.xMax()};
  float vs[4] = {outer.yMin(), inner.yMin(), inner.yMax(), outer.yMax()};
  if (flipX) {
    std::swap(us[0], us[3]);
    std::swap(us[1], us[2]);
  }
  if (flipY) {
    std::swap(vs[0], vs[3]);
    std::swap(vs[1], vs[2]);
  }
  const Color color = fillColor();
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      // Without its centre the sprite is drawn as a frame.
      if (row == 1 && col == 1 && !fillCenter_) continue;
      // Cells without area come from borders of zero or from a middle that the borders have used
      // up.
      if (xs[col + 1] - xs[col] <= 0.0f || ys[row + 1] - ys[row] <= 0.0f) continue;
      g.AddQuad(xs[col], ys[row], xs[col + 1], ys[row + 1], us[col], vs[row], us[col + 1], vs[row + 1], color);
    }
  }
}

void UISprite::FillTiled(UIGeometry& g, const UISpriteData& sprite) {
  const Vector4 d = drawingDimensions();
  const float tileW = sprite.width * atlas_->pixelSize();
  const float tileH = sprite.height * atlas_->pixelSize();
  // The loops advance by the tile size: a size of zero would never end them, and a tiny one would
  // produce a flood of quads.
  if (tileW < 1.0f || tileH < 1.0f) return;
  const Vector4 uv = FlippedUv(atlas_->UvRect(sprite.x, sprite.y, sprite.width, sprite.height));
  const Color color = fillColor();
  for (float y = d.y; y < d.w; y += tileH) {
    const float y1 = std::min(d.w, y + tileH);
    const float v1 = uv.y + (uv.w - uv.y) * (y1 - y) / tileH;
    for (float x = d.x; x < d.z; x += tileW) {
      const float x1 = std::min(d.z, x + tileW);
      // The last tile is cut, not squeezed. In a width of 250 with tiles of 100 the third is 50
      // wide and takes half of the texture's width. The blend works for flipped coordinates as
      // well, and since tiling starts at the bottom left, cut tiles lie along the top and right.
      const float u1 = uv.x + (uv.z - uv.x) * (x1 - x) / tileW;
      g.AddQuad(x, y, x1, y1, uv.x, uv.y, u1, v1, color);
    }
  }
}

void UISprite::FillFilled(UIGeometry& g, const UISpriteData& sprite) {
  if (fillAmount_ <= 0.0f) return;
  const Vector4 d = drawingDimensions();
  const Vector4 uv = FlippedUv(atlas_->UvRect(sprite.x, sprite.y, sprite.width, sprite.height));
  const Color color = fillColor();
  const float f = fillAmount_;
  // Position and texture are cut by the same share, so the picture is uncovered and not squeezed.
  // Fills grow from the left or the bottom, inverted ones from the right or the top: a quarter of
  // 0..200 inverted covers 150..200.
  if (fillDirection_ == FillDirection::Horizontal || fillDirection_ == FillDirection::Vertical) {
    float x0 = d.x, x1 = d.z, y0 = d.y, y1 = d.w;
    float u0 = uv.x, u1 = uv.z, v0 = uv.y, v1 = uv.w;
    if (fillDirection_ == FillDirection::Horizontal) {
      if (invert_) {
        x0 = x1 - (x1 - x0) * f;
        u0 = u1 - (u1 - u0) * f;
      } else {
        x1 = x0 + (x1 - x0) * f;
        u1 = u0 + (u1 - u0) * f;
      }
    } else if (invert_) {
      y0 = y1 - (y1 - y0) * f;
      v0 = v1 - (v1 - v0) * f;
    } else {
      y1 = y0 + (y1 - y0) * f;
      v1 = v0 + (v1 - v0) * f;
    }
    g.AddQuad(x0, y0, x1, y1, u0, v0, u1, v1, color);
    return;
  }
  // Corners and edge midpoints of the sprite, with their texture points.
  auto point = [&](float tx, float ty) {
    // tx and ty run from 0 to 1, starting at the bottom left corner.
    return Corner{{d.x + (d.z - d.x) * tx, d.y + (d.w - d.y) * ty},
                  {uv.x + (uv.z - uv.x) * tx, uv.y + (uv.w - uv.y) * ty}};
  };
  struct Quarter {
    Corner c, s, e;
  };
  std::vector<Quarter> quarters;
  if (fillDirection_ == FillDirection::Radial90) {
    // The pivot is the bottom left corner, and the sweep runs clockwise from the left edge to the
    // bottom edge over the whole sprite.
    quarters = {{point(0, 0), point(0, 1), point(1, 0)}};
  } else if (fillDirection_ == FillDirection::Radial180) {
    // The pivot is the middle of the bottom edge; the left half fills first, then the right. The
    // order of the quarters is the order of the sweep.
    quarters = {{point(0.5f, 0), point(0, 0), point(0.5f, 1)}, {point(0.5f, 0), point(0.5f, 1), point(1, 0)}};
  } else {
    const Corner centre = point(0.5f, 0.5f);
    // The sweep starts at the top middle and goes clockwise around the centre.
    quarters = {{centre, point(0.5f, 1), point(1, 0.5f)},
                {centre, point(1, 0.5f), point(0.5f, 0)},
                {centre, point(0.5f, 0), point(0, 0.5f)},
                {centre, point(0, 0.5f), point(0.5f, 1)}};
  }
  if (invert_) {
    // Anticlockwise: walk the quarters backwards with start and end swapped.
    std::reverse(quarters.begin(), quarters.end());
    for (Quarter& q : quarters) std::swap(q.s, q.e);
  }
  const float n = static_cast<float>(quarters.size());
  for (std::size_t i = 0; i < quarters.size(); ++i) {
    // The quarters fill one after another. With four of them, a fill of 0.6 is 2.4 quarters: two
    // are full, the third gets 0.4 and the last nothing.
    const float amount = std::clamp(f * n - static_cast<float>(i), 0.0f, 1.0f);
    FillQuarter(g, quarters[i].c, quarters[i].s, quarters[i].e, amount, color);
  }
}

void UISprite::MakePixelPerfect() {
  const UISpriteData* sprite = GetAtlasSprite();
  if (sprite == nullptr || type_ == Type::Sliced || type_ == Type::Tiled) {
    UIWidget::MakePixelPerfect();
    return;
  }
  const float pixel = atlas_->pixelSize();
  // The padding counts towards the size because drawingDimensions takes it off again; without it
  // the picture would come out smaller than its own pixels.
  const int w = static_cast<int>(std::lround((sprite->width + sprite->paddingLeft + sprite->paddingRight) * pixel));
  const int h = static_cast<int>(std::lround((sprite->height + sprite->paddingTop + sprite->paddingBottom) * pixel));
  SetDimensions(w, h);
  // Runs after SetDimensions so that the base class works on the new size.
  UIWidget::MakePixelPerfect();
}

void UISprite::ReadFields(const Fields& fields) {
  UIWidget::ReadFields(fields);
  const std::string atlasPath = fields.AssetPath("atlas");
  // A path takes precedence over the reference. If loading it fails, the atlas stays as it was and
  // the reference is not tried.
  if (!atlasPath.empty()) {
    UIAtlas* loaded = UIAtlas::Load(atlasPath);
    if (loaded != nullptr) atlas_ = loaded->handle<UIAtlas>();
  } else if (GameObject* atlasObject = fields.Ref("atlasRef")) {
    if (UIAtlas* local = atlasObject->GetComponent<UIAtlas>()) atlas_ = local->handle<UIAtlas>();
  }
  fields.Read("spriteName", spriteName_);
  fields.ReadEnum("spriteType", kTypeNames, type_);  // "type" names the component
  fields.ReadEnum("flip", kFlipNames, flip_);
  fields.ReadEnum("fillDirection", kFillDirectionNames, fillDirection_);
  float amount = fillAmount_;
  // The value goes through a local because this path bypasses setFillAmount, and the fills rely on
  // a number within 0..1.
  if (fields.Read("fillAmount", amount)) fillAmount_ = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
  fields.Read("invert", invert_);
  fields.Read("fillCenter", fillCenter_);
  fields.Read("mIsMulitLanguage", mIsMulitLanguage);
  // With both lists given in the data, InitLanguageList can work without a call to
  // ResetMuliteLanguage.
  fields.Read("mMulitLanguageList", mMulitLanguageList);
  fields.Read("mCommonSupLang", mCommonSupLang);
  fields.Read("mIsMulitLanguageSnap", mIsMulitLanguageSnap);
}

}  // namespace kelvo::gui
