#pragma once
// Fields: a template component entry handed to Component::ReadFields. Reads
// through it are recorded so the loader can warn about fields nobody read.
//
//   void ReadFields(const kelvo::Fields& f) override {
//     f.Read("speed", speed_);
//     f.Read("tint", tint_);          // Color: [r,g,b,a] or {"r":..}
//     target_ = f.Ref("target");      // {"ref": id} → GameObject*
//   }

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/enum_names.h"
#include "engine/log/log.h"
#include "engine/math/color.h"
#include "engine/math/quaternion.h"
#include "engine/math/rect.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"

namespace kelvo {

class GameObject;

// JSON forms of the math types: arrays ([x, y, z]) or objects ({"x": ..}).
void from_json(const nlohmann::json& j, Vector2& v);
void from_json(const nlohmann::json& j, Vector3& v);
void from_json(const nlohmann::json& j, Quaternion& q);  // [x,y,z,w] or {"x"..,"w"}
void from_json(const nlohmann::json& j, Color& c);       // [r,g,b] / [r,g,b,a] / {"r"..}
void from_json(const nlohmann::json& j, Rect& r);        // [x,y,w,h] / {"x","y","width","height"}
void to_json(nlohmann::json& j, const Vector2& v);
void to_json(nlohmann::json& j, const Vector3& v);
void to_json(nlohmann::json& j, const Quaternion& q);
void to_json(nlohmann::json& j, const Color& c);
void to_json(nlohmann::json& j, const Rect& r);

class Fields {
 public:
  using RefMap = std::map<std::string, GameObject*, std::less<>>;

  // `entry` is the component object (with its "type"); `refs` maps
  // template-local ids to the objects made from them; `where` names the
  // entry in warnings.
  Fields(const nlohmann::json& entry, const RefMap* refs, std::string where);

  const nlohmann::json& json() const { return entry_; }
  bool Has(std::string_view key) const;
  // The raw value (marked read), or null when absent.
  const nlohmann::json* Get(std::string_view key) const;
  // Converts the value into `out` when present; a value of the wrong kind
  // logs a warning and leaves `out` as it was. Returns whether it was set.
  template <class T>
  bool Read(std::string_view key, T& out) const {
    const nlohmann::json* value = Get(key);
    if (value == nullptr) return false;
    try {
      out = value->get<T>();
      return true;
    } catch (const std::exception& error) {
      Log::Warning(where_ + ": field \"" + std::string(key) + "\" has the wrong kind of value (" + error.what() + ")");
      return false;
    }
  }
  // A name of `names` into `out` when present; an unknown name logs a
  // warning ("unknown <key> \"<name>\"") and leaves `out` as it was.
  template <class E, std::size_t N>
  bool ReadEnum(std::string_view key, const EnumNames<E, N>& names, E& out) const {
    std::string text;
    if (!Read(key, text)) return false;
    if (const std::optional<E> value = names.FromName(text)) {
      out = *value;
      return true;
    }
    Log::Warning(where_ + ": unknown " + std::string(key) + " \"" + text + "\"");
    return false;
  }
  // The object named by {"ref": id}; null (with a warning for a bad id)
  // when absent or unknown.
  GameObject* Ref(std::string_view key) const;
  // The same for a {"ref": id} value found inside another field (lists of
  // entries); null with a warning for anything else.
  GameObject* RefValue(const nlohmann::json& value) const;
  // The path of {"asset": path}, or empty.
  std::string AssetPath(std::string_view key) const;
  // Marks a field read without reading it.
  void MarkRead(std::string_view key) const;

  // Field names present but never read ("type" does not count).
  std::vector<std::string> Unread() const;
  const std::string& where() const { return where_; }

 private:
  const nlohmann::json& entry_;
  const RefMap* refs_;
  std::string where_;
  mutable std::set<std::string, std::less<>> read_;
};

}  // namespace kelvo
