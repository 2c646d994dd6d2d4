/*
 * Converts the engine's small value types to and from JSON and gives keyed access to one template
 * entry. The from_json overloads accept an array or an object and fill gaps with defaults; the
 * to_json overloads write arrays in the order from_json reads. Fields records the keys it hands
 * out in read_, and Unread lists the rest, so it belongs after all reading is done.
 */
#include "engine/core/fields.h"
#include "engine/log/json_excerpt.h"

namespace kelvo {
namespace {

// A value of the wrong type, such as "x": "5", takes the fallback silently, just like a missing
// key.
float Number(const nlohmann::json& j, const char* key, float fallback) {
  auto it = j.find(key);
  return it != j.end() && it->is_number() ? it->get<float>() : fallback;
}

// A short array is filled up and surplus elements are ignored: [1, 2] read as a Vector3 gives (1,
// 2, 0).
float At(const nlohmann::json& j, std::size_t index, float fallback) {
  return index < j.size() && j[index].is_number() ? j[index].get<float>() : fallback;
}

// Only the outer shape is strict: null, a string or a bare number throws the JSON library's
// type_error, which callers must expect.
void RequireShape(const nlohmann::json& j, const char* what) {
  if (!j.is_array() && !j.is_object()) {
    throw nlohmann::json::type_error::create(302, std::string(what) + " must be an array or an object", &j);
  }
}

}  // namespace

void from_json(const nlohmann::json& j, Vector2& v) {
  RequireShape(j, "a Vector2");
  v = j.is_array() ? Vector2{At(j, 0, 0), At(j, 1, 0)} : Vector2{Number(j, "x", 0), Number(j, "y", 0)};
}

void from_json(const nlohmann::json& j, Vector3& v) {
  RequireShape(j, "a Vector3");
  v = j.is_array() ? Vector3{At(j, 0, 0), At(j, 1, 0), At(j, 2, 0)}
                   : Vector3{Number(j, "x", 0), Number(j, "y", 0), Number(j, "z", 0)};
}

// w defaults to 1, so an empty array or object gives the identity rotation.
void from_json(const nlohmann::json& j, Quaternion& q) {
  RequireShape(j, "a Quaternion");
  q = j.is_array() ? Quaternion{At(j, 0, 0), At(j, 1, 0), At(j, 2, 0), At(j, 3, 1)}
                   : Quaternion{Number(j, "x", 0), Number(j, "y", 0), Number(j, "z", 0), Number(j, "w", 1)};
}

// Alpha defaults to 1, so [1, 0, 0] is opaque red.
void from_json(const nlohmann::json& j, Color& c) {
  RequireShape(j, "a Color");
  c = j.is_array() ? Color{At(j, 0, 0), At(j, 1, 0), At(j, 2, 0), At(j, 3, 1)}
                   : Color{Number(j, "r", 0), Number(j, "g", 0), Number(j, "b", 0), Number(j, "a", 1)};
}

void from_json(const nlohmann::json& j, Rect& r) {
  RequireShape(j, "a Rect");
  r = j.is_array() ? Rect{At(j, 0, 0), At(j, 1, 0), At(j, 2, 0), At(j, 3, 0)}
                   : Rect{Number(j, "x", 0), Number(j, "y", 0), Number(j, "width", 0), Number(j, "height", 0)};
}

void to_json(nlohmann::json& j, const Vector2& v) { j = nlohmann::json::array({v.x, v.y}); }
void to_json(nlohmann::json& j, const Vector3& v) { j = nlohmann::json::array({v.x, v.y, v.z}); }
void to_json(nlohmann::json& j, const Quaternion& q) { j = nlohmann::json::array({q.x, q.y, q.z, q.w}); }
void to_json(nlohmann::json& j, const Color& c) { j = nlohmann::json::array({c.r, c.g, c.b, c.a}); }
void to_json(nlohmann::json& j, const Rect& r) { j = nlohmann::json::array({r.x, r.y, r.width, r.height}); }

Fields::Fields(const nlohmann::json& entry, const RefMap* refs, std::string where)
    : entry_(entry), refs_(refs), where_(std::move(where)) {}

// Does not count as reading: a key that is only tested here still appears in Unread.
bool Fields::Has(std::string_view key) const { return entry_.is_object() && entry_.contains(key); }

// Null means the key is absent; a JSON null gives a pointer to a null value. The pointer leads
// into the entry and must not outlive it.
const nlohmann::json* Fields::Get(std::string_view key) const {
  if (!entry_.is_object()) return nullptr;
  auto it = entry_.find(key);
  if (it == entry_.end()) return nullptr;
  read_.emplace(key);
  return &*it;
}

GameObject* Fields::Ref(std::string_view key) const {
  const nlohmann::json* value = Get(key);
  // An absent or null reference is a legal empty one and gives no warning.
  if (value == nullptr || value->is_null()) return nullptr;
  if (!value->is_object() || !value->contains("ref")) {
    Log::Warning(where_ + ": field \"" + std::string(key) + "\" is not a {\"ref\": id} reference");
    return nullptr;
  }
  const nlohmann::json& id = (*value)["ref"];
  // An id that is not a string is looked up by its excerpt, the same text the warning shows.
  const std::string name = id.is_string() ? id.get<std::string>() : JsonExcerpt(id);
  if (refs_ != nullptr) {
    auto it = refs_->find(name);
    if (it != refs_->end()) return it->second;
  }
  Log::Warning(where_ + ": field \"" + std::string(key) + "\" refers to unknown id " + name);
  return nullptr;
}

std::string Fields::AssetPath(std::string_view key) const {
  const nlohmann::json* value = Get(key);
  // Only an absent key is silent here; unlike in Ref, a JSON null falls through to the warning.
  if (value == nullptr) return {};
  if (value->is_object()) {
    auto it = value->find("asset");
    if (it != value->end() && it->is_string()) return it->get<std::string>();
  }
  Log::Warning(where_ + ": field \"" + std::string(key) + "\" is not an {\"asset\": path} value");
  return {};
}

// Takes keys the entry lacks too; Unread walks only the entry's own keys, so those have no effect.
void Fields::MarkRead(std::string_view key) const { read_.emplace(key); }

std::vector<std::string> Fields::Unread() const {
  std::vector<std::string> out;
  if (!entry_.is_object()) return out;
  for (auto it = entry_.begin(); it != entry_.end(); ++it) {
    // "type" is skipped even if nobody read it. With "type", "color" and "size" present and only
    // "color" read, the result is "size".
    if (it.key() == "type" || read_.contains(it.key())) continue;
    out.push_back(it.key());
  }
  return out;
}

}  // namespace kelvo
