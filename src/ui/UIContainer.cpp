/*
 * Turns an authored list of named object references into nested tables for scripts. ReadFields
 * loads up to three levels of entries from JSON, resolving each reference to an object or one of
 * its components. Fill then walks the entries recursively: single entries become values, while the
 * other molds become sub-tables filled from their children. For example, a single "title" and an
 * array "rows" with two singles give named "title" and "rows", the latter holding indexes 1 and 2.
 */
#include "ui/UIContainer.h"

#include <algorithm>

#include "engine/assets/component_registry.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"

namespace {

// Empty text counts as blank too. The unsigned char parameter matters, since isspace is undefined
// for negative char values.
bool Blank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

// Gives entries of different levels one common base view, so a single recursive function handles
// them all. The pointers refer into the given vector and hold only while it is neither changed nor
// destroyed.
template <class Entry>
std::vector<const ContainerItemBase*> Pointers(const std::vector<Entry>& entries) {
  std::vector<const ContainerItemBase*> out;
  out.reserve(entries.size());
  for (const Entry& entry : entries) out.push_back(&entry);
  return out;
}

// Accepts the number 0 to 2 or the name. A missing or empty mold means Single without a warning;
// anything else, such as 3 or "table", warns and also becomes Single.
Mold MoldOf(const nlohmann::json& entry, const kelvo::Fields& fields) {
  const auto found = entry.find("mold");
  if (found == entry.end()) return Mold::Single;
  if (found->is_number_integer()) {
    const int value = found->get<int>();
    if (value >= 0 && value <= 2) return static_cast<Mold>(value);
  } else if (found->is_string()) {
    const std::string text = found->get<std::string>();
    if (text == "Table") return Mold::Table;
    if (text == "Array") return Mold::Array;
    if (text == "Single" || text.empty()) return Mold::Single;
  }
  kelvo::Log::Warning(fields.where() + ": unknown mold " + found->dump());
  return Mold::Single;
}

// {"ref": id} names the object itself; {"ref": id, "component": "UILabel"}
// names the component of that registered type on it. A missing component
// leaves the entry empty (with a warning) rather than handing the script the
// object where it expects a label.
kelvo::Handle<kelvo::Object> ReferencedPart(const nlohmann::json& ref, kelvo::GameObject& object,
                                            const kelvo::Fields& fields) {
  const auto component = ref.find("component");
  if (component == ref.end()) return object.handle<kelvo::Object>();
  if (!component->is_string()) {
    kelvo::Log::Warning(fields.where() + ": \"component\" of a reference is a type name");
    return {};
  }
  const std::string typeName = component->get<std::string>();
  for (kelvo::Component* candidate : object.GetComponents<kelvo::Component>()) {
    if (kelvo::ComponentRegistry::NameOf(*candidate) == typeName) return candidate->handle<kelvo::Object>();
  }
  kelvo::Log::Warning(fields.where() + ": object \"" + object.name() + "\" has no " + typeName + " component");
  return {};
}

void ReadBase(const nlohmann::json& entry, const kelvo::Fields& fields, ContainerItemBase& item) {
  if (const auto name = entry.find("name"); name != entry.end() && name->is_string())
    item.name = name->get<std::string>();
  item.mold = MoldOf(entry, fields);
  if (const auto ref = entry.find("type"); ref != entry.end()) {
    if (kelvo::GameObject* object = fields.RefValue(*ref)) {
      // Set before the component lookup, so the entry still knows its object when the requested
      // component is missing and type stays empty.
      item.gameObject = object->handle<kelvo::GameObject>();
      item.type = ReferencedPart(*ref, *object, fields);
    }
  }
}

const nlohmann::json& ClientOf(const nlohmann::json& entry) {
  // Static because a reference is returned; a local array would be gone before the caller's loop
  // began.
  static const nlohmann::json empty = nlohmann::json::array();
  const auto found = entry.find("client");
  return found != entry.end() && found->is_array() ? *found : empty;
}

}  // namespace

std::vector<const ContainerItemBase*> ContainerItem2::Client() const { return Pointers(client); }
std::vector<const ContainerItemBase*> ContainerItem::Client() const { return Pointers(client); }

FilledTable UIContainer::Fill() const {
  FilledTable table;
  // The top level counts as a Table, so its single entries are stored by name.
  FillItemsProperty(Pointers(items), table, Mold::Table);
  return table;
}

void UIContainer::FillItemsProperty(const std::vector<const ContainerItemBase*>& entries, FilledTable& table,
                                    Mold parent) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ContainerItemBase& entry = *entries[i];
    // Indexes start at 1 and count every entry: in an array of single, table, single, the singles
    // get 1 and 3.
    const int position = static_cast<int>(i) + 1;
    if (entry.mold == Mold::Single) {
      if (parent == Mold::Array) {
        // Names are ignored for singles in an array; elsewhere a blank name leaves the single out,
        // and a repeated name overwrites the earlier value.
        table.indexed[position] = entry.type;
      } else if (!Blank(entry.name)) {
        table.named[entry.name] = entry.type;
      }
      continue;
    }
    auto sub = std::make_shared<FilledTable>();
    // The entry's own mold becomes the parent for its children and decides whether they are stored
    // by index or name.
    FillItemsProperty(entry.Client(), *sub, entry.mold);
    table.named[entry.name] = sub;
  }
}

void UIContainer::ReadFields(const kelvo::Fields& fields) {
  const nlohmann::json* list = fields.Get("items");
  if (list == nullptr) return;
  if (!list->is_array()) {
    kelvo::Log::Warning(fields.where() + ": \"items\" is not a list");
    return;
  }
  // Reached only with a valid list, so a missing or malformed "items" leaves the present entries
  // as they were.
  items.clear();
  for (const nlohmann::json& entry : *list) {
    ContainerItem item;
    ReadBase(entry, fields, item);
    for (const nlohmann::json& second : ClientOf(entry)) {
      ContainerItem2 middle;
      ReadBase(second, fields, middle);
      // The third level is the last one read; a "client" list inside it is ignored.
      for (const nlohmann::json& third : ClientOf(second)) {
        ContainerItemBase leaf;
        ReadBase(third, fields, leaf);
        middle.client.push_back(std::move(leaf));
      }
      item.client.push_back(std::move(middle));
    }
    items.push_back(std::move(item));
  }
}
