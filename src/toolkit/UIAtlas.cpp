/*
 * Turns an atlas template into a live component and answers sprite and texture coordinate queries
 * on it. Load instantiates a template under one inactive holder object and remembers the result by
 * path; the entry is reused while its instance lives and the path still leads to the same
 * template. ReadFields fills the picture, the pixel size and the sprite list through the same
 * setters that other code can call, so both ways of building an atlas keep the same rules.
 */
#include "toolkit/UIAtlas.h"

#include <map>

#include "engine/assets/instantiate.h"
#include "engine/assets/resources.h"
#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/log/json_excerpt.h"

namespace kelvo::gui {
namespace {

struct AtlasCache {
  Handle<GameObject> holder;
  struct Entry {
    Handle<UIAtlas> atlas;
    // Weak, so the cache does not keep a template in memory. Once it has expired, lock() gives
    // null, and any template then offered counts as a different one.
    std::weak_ptr<ObjectTemplate> from;  // the template it was built from
  };
  std::map<std::string, Entry, std::less<>> atlases;
};

AtlasCache& cache() {
  static AtlasCache atlases;
  return atlases;
}

// A missing key succeeds and leaves the four values as they were, so the zero defaults stand. The
// list order is left, bottom, right, top: [4, 6, 5, 8] gives left 4, bottom 6, right 5, top 8.
bool ReadFour(const nlohmann::json& entry, const char* key, int& left, int& bottom, int& right, int& top) {
  const auto it = entry.find(key);
  if (it == entry.end()) return true;
  if (!it->is_array() || it->size() != 4) return false;
  for (const auto& v : *it) {
    if (!v.is_number()) return false;
  }
  left = (*it)[0].get<int>();
  bottom = (*it)[1].get<int>();
  right = (*it)[2].get<int>();
  top = (*it)[3].get<int>();
  return true;
}

}  // namespace

UIAtlas* UIAtlas::Load(std::string_view templatePath) {
  AtlasCache& c = cache();
  if (auto it = c.atlases.find(templatePath); it != c.atlases.end() && it->second.atlas.alive()) {
    // A bundle loaded since may bring its own atlas under this path.
    const std::shared_ptr<Asset> offered = Resources::FindInSources(templatePath, ObjectTemplate::kTypeName);
    // With no offer from the sources the cached atlas stays. A different template falls through to
    // a new instance, which takes over the entry below; the earlier instance is not destroyed
    // here.
    if (offered == nullptr || offered == it->second.from.lock()) return it->second.atlas.get();
  }
  if (!c.holder.alive()) {
    GameObject* holder = GameObject::Create("UIAtlas cache");
    holder->SetActive(false);
    DontDestroyOnLoad(holder);
    c.holder = holder->handle<GameObject>();
  }
  std::string error;
  const std::shared_ptr<ObjectTemplate> found = Resources::LoadNamed<ObjectTemplate>(templatePath, &error);
  if (!found) {
    Log::Error("UIAtlas: cannot load the atlas template \"" + std::string(templatePath) + "\": " + error);
    return nullptr;
  }
  GameObject* instance = Instantiate(*found, c.holder->transform());
  if (instance == nullptr) return nullptr;  // Instantiate logged why
  UIAtlas* atlas = instance->GetComponent<UIAtlas>();
  if (atlas == nullptr) {
    Log::Error("UIAtlas: the template \"" + std::string(templatePath) + "\" carries no UIAtlas");
    // Nothing has been cached yet, so the next Load of this path tries again.
    Destroy(instance);
    return nullptr;
  }
  c.atlases[std::string(templatePath)] = {atlas->handle<UIAtlas>(), found};
  return atlas;
}

// A copied atlas shares its material with the source, so a new picture shows on both.
void UIAtlas::setTexture(std::shared_ptr<Texture2D> texture) { material_->setMainTexture(std::move(texture)); }

void UIAtlas::AddSprite(UISpriteData sprite) {
  // A repeated name replaces the sprite in its place, which keeps names unique and the list order
  // stable. Adding a new name may move the list in memory, so pointers from GetSprite must not be
  // kept across this call.
  for (UISpriteData& existing : sprites_) {
    if (existing.name == sprite.name) {
      existing = std::move(sprite);
      return;
    }
  }
  sprites_.push_back(std::move(sprite));
}

const UISpriteData* UIAtlas::GetSprite(std::string_view name) const {
  for (const UISpriteData& sprite : sprites_) {
    if (sprite.name == name) return &sprite;
  }
  return nullptr;
}

Rect UIAtlas::UvRect(int x, int y, int width, int height) const {
  const std::shared_ptr<Texture2D> tex = texture();
  // Without a usable picture the whole unit square is returned, which also avoids a division by
  // zero.
  if (!tex || tex->width() == 0 || tex->height() == 0) return Rect(0, 0, 1, 1);
  const float w = static_cast<float>(tex->width());
  const float h = static_cast<float>(tex->height());
  // Flips y: in a 256 x 256 picture, the 64 x 32 rectangle at (0, 0) gives u 0, v 1 - 32/256 =
  // 0.875, width 0.25 and height 0.125.
  return Rect(x / w, 1.0f - (y + height) / h, width / w, height / h);
}

void UIAtlas::ReadFields(const Fields& fields) {
  const std::string texturePath = fields.AssetPath("texture");
  if (!texturePath.empty()) {
    std::string error;
    std::shared_ptr<Texture2D> tex = Resources::LoadNamed<Texture2D>(texturePath, &error);
    if (!tex) {
      Log::Error(fields.where() + ": cannot load the atlas picture \"" + texturePath + "\": " + error);
    } else {
      setTexture(std::move(tex));
    }
  }
  float size = pixelSize_;
  if (fields.Read("pixelSize", size)) setPixelSize(size);
  if (const nlohmann::json* list = fields.Get("sprites")) {
    if (!list->is_array()) {
      Log::Warning(fields.where() + ": \"sprites\" must be a list");
      return;
    }
    for (const auto& entry : *list) {
      UISpriteData sprite;
      const bool named = entry.is_object() && entry.contains("name") && entry["name"].is_string();
      bool ok = named;
      // value() throws when a key is present with the wrong type. Catching per entry drops just
      // that sprite and keeps the rest of the list.
      try {
        if (ok) {
          sprite.name = entry["name"].get<std::string>();
          sprite.x = entry.value("x", 0);
          sprite.y = entry.value("y", 0);
          sprite.width = entry.value("width", 0);
          sprite.height = entry.value("height", 0);
        }
      } catch (const std::exception&) {
        ok = false;
      }
      ok = ok && sprite.width >= 0 && sprite.height >= 0 &&
           ReadFour(entry, "border", sprite.borderLeft, sprite.borderBottom, sprite.borderRight, sprite.borderTop) &&
           ReadFour(entry, "padding", sprite.paddingLeft, sprite.paddingBottom, sprite.paddingRight, sprite.paddingTop);
      if (!ok) {
        Log::Warning(fields.where() + ": sprite entry " + JsonExcerpt(entry) + " is malformed and left out");
        continue;
      }
      AddSprite(std::move(sprite));
    }
  }
}

}  // namespace kelvo::gui
