#pragma once
// UIContainer: the named parts of a screen or list item, set up in its
// template, so a script fills its own table with references to them in one
// call (FillProperty). An entry is a single reference, or a group filled
// into a sub-table with named keys (Table) or positions 1, 2, 3 ... (Array).
// Positions count every entry of a list, so an Array holding sub-groups
// leaves gaps. Main thread only.
//
// Template form: {"type": "UIContainer", "items": [{"name": "title", "type":
// {"ref": 3}}, {"name": "items", "mold": "Array", "client": [...]}]}; a
// group's entries are under "client" at every level. A reference names an
// object, or one of its components with {"ref": 3, "component": "UILabel"}.

#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"

enum class Mold : int { Single = 0, Table = 1, Array = 2 };

class ContainerItemBase {
 public:
  virtual ~ContainerItemBase() = default;
  std::string name;
  kelvo::Handle<kelvo::Object> type;  // the referenced object or component
  kelvo::Handle<kelvo::GameObject> gameObject;
  Mold mold = Mold::Single;
  bool _isShowName = true;
  bool _isShowGameObject = false;
  // The group's entries (none for a single reference).
  virtual std::vector<const ContainerItemBase*> Client() const { return {}; }
};

class ContainerItem2 : public ContainerItemBase {
 public:
  std::vector<ContainerItemBase> client;
  std::vector<const ContainerItemBase*> Client() const override;
};

class ContainerItem : public ContainerItemBase {
 public:
  std::vector<ContainerItem2> client;
  std::vector<const ContainerItemBase*> Client() const override;
};

// What FillProperty produces: keys and positions mapped to references or
// sub-tables. The binding writes it into the script's table.
struct FilledTable {
  using Value = std::variant<kelvo::Handle<kelvo::Object>, std::shared_ptr<FilledTable>>;
  std::map<std::string, Value> named;
  std::map<int, Value> indexed;
};

class UIContainer : public kelvo::Cloneable<UIContainer> {
 public:
  std::vector<ContainerItem> items;

  // The table the container's items fill (the container's items with the
  // parent mold Table).
  FilledTable Fill() const;
  static void FillItemsProperty(const std::vector<const ContainerItemBase*>& entries, FilledTable& table, Mold parent);
  void ReadFields(const kelvo::Fields& fields) override;
};
