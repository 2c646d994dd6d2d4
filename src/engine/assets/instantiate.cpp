/*
 * Builds live object trees from two kinds of input, JSON nodes and existing objects, in the same
 * stages: create the objects switched off, fill them in, then switch them on from a recorded list.
 * For JSON, TemplateBuilder queues component entries while it creates the tree and reads their
 * fields in a second pass, when the id table is complete. For an object, CloneNode copies the tree
 * recursively and Instantiate finishes name, placement and activation. The recorded lists hold
 * handles, since hooks run during activation may destroy objects still waiting.
 */
#include "engine/assets/instantiate.h"

#include <set>
#include <string>
#include <vector>

#include "engine/assets/component_registry.h"
#include "engine/assets/resources.h"
#include "engine/core/fields.h"
#include "engine/core/transform.h"
#include "engine/log/json_excerpt.h"
#include "engine/log/log.h"

namespace kelvo {
namespace {

const std::set<std::string, std::less<>> kNodeKeys = {"name", "id",        "layer",      "active",
                                                      "tag",  "transform", "components", "children"};
const std::set<std::string, std::less<>> kTransformKeys = {"position", "euler", "rotation", "scale"};

std::string IdText(const nlohmann::json& id) { return id.is_string() ? id.get<std::string>() : JsonExcerpt(id); }

// Builds a tree with every object inactive, reads the fields once every
// object (and so every reference) exists, then switches the objects on so
// Awake and OnEnable see a complete tree.
class TemplateBuilder {
 public:
  // Nothing empties the id table and the two queues after a build, so one builder serves one Build
  // or BuildAll; the callers here use a temporary each time.
  explicit TemplateBuilder(std::string source) : source_(std::move(source)) {}

  GameObject* Build(const nlohmann::json& node, Transform* parent) {
    if (!node.is_object()) {
      Log::Error(source_ + ": a template node must be a JSON object");
      return nullptr;
    }
    GameObject* root = BuildNode(node, parent, "");
    ReadAllFields();
    Activate();
    return root;
  }

  // Several roots sharing one id space (a scene).
  void BuildAll(const nlohmann::json& nodes) {
    // The field pass waits until the last root is built, so a component in the first root can
    // refer to an id in the third.
    for (const nlohmann::json& node : nodes) {
      if (node.is_object()) {
        BuildNode(node, nullptr, "");
      } else {
        Log::Warning(source_ + ": a template node must be a JSON object");
      }
    }
    ReadAllFields();
    Activate();
  }

 private:
  // entry points into the caller's JSON, which has to stay alive and unmoved until ReadAllFields
  // has run.
  struct PendingFields {
    Handle<Component> component;
    const nlohmann::json* entry;
    std::string where;
  };
  struct PendingActivation {
    Handle<GameObject> object;
    bool active;
  };

  // Creates one node and, by recursion, its subtree, all switched off, and queues the work for the
  // later passes. With source "UI/Panel", a child "Title" of "Panel" reports its messages under
  // "UI/Panel: Panel/Title".
  GameObject* BuildNode(const nlohmann::json& node, Transform* parent, const std::string& parentPath) {
    const auto nameIt = node.find("name");
    const std::string name = nameIt != node.end() && nameIt->is_string() ? nameIt->get<std::string>() : "GameObject";
    const std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    const std::string where = source_ + ": " + path;
    WarnUnknownKeys(node, kNodeKeys, where);

    GameObject* object = GameObject::Create(name);
    object->SetActive(false);  // no components yet: no hooks
    if (parent != nullptr) object->transform()->SetParent(parent, false);
    ReadNodeProperties(node, object, where);
    ReadTransform(node, object->transform(), where);

    if (auto it = node.find("components"); it != node.end()) {
      if (it->is_array()) {
        for (const nlohmann::json& entry : *it) AddComponent(entry, object, where);
      } else {
        Log::Warning(where + ": \"components\" must be an array");
      }
    }
    if (auto it = node.find("children"); it != node.end()) {
      if (it->is_array()) {
        for (const nlohmann::json& child : *it) {
          if (child.is_object()) {
            BuildNode(child, object->transform(), path);
          } else {
            Log::Warning(where + ": a child must be a JSON object");
          }
        }
      } else {
        Log::Warning(where + ": \"children\" must be an array");
      }
    }
    const auto activeIt = node.find("active");
    // Only a literal false leaves the object off: a missing key counts as true, and so does
    // "active": 0, which is not a boolean.
    const bool active = activeIt == node.end() || !activeIt->is_boolean() || activeIt->get<bool>();
    // Queued after the recursion, so Panel with children A and B gives the order A, B, Panel.
    activations_.push_back({object->handle<GameObject>(), active});  // children before parents
    return object;
  }

  void ReadNodeProperties(const nlohmann::json& node, GameObject* object, const std::string& where) {
    if (auto it = node.find("id"); it != node.end() && !it->is_null()) {
      const std::string id = IdText(*it);
      // emplace keeps the first object for a repeated id, so references go to that one and the
      // later object gets no entry.
      if (!refs_.emplace(id, object).second) Log::Warning(where + ": id " + id + " is used twice");
    }
    if (auto it = node.find("layer"); it != node.end()) {
      if (it->is_number_integer()) {
        object->setLayer(it->get<int>());
      } else {
        Log::Warning(where + ": \"layer\" must be an integer");
      }
    }
    if (auto it = node.find("tag"); it != node.end() && it->is_string()) object->setTag(it->get<std::string>());
  }

  void ReadTransform(const nlohmann::json& node, Transform* transform, const std::string& where) {
    auto it = node.find("transform");
    if (it == node.end()) return;
    if (!it->is_object()) {
      Log::Warning(where + ": \"transform\" must be an object");
      return;
    }
    WarnUnknownKeys(*it, kTransformKeys, where + " transform");
    Fields fields(*it, nullptr, where + " transform");
    Vector3 value;
    if (fields.Read("position", value)) transform->setLocalPosition(value);
    if (fields.Read("euler", value)) transform->setLocalEulerAngles(value);
    Quaternion rotation;
    // Applied after euler, so a node that gives both ends up with the quaternion.
    if (fields.Read("rotation", rotation)) transform->setLocalRotation(rotation);
    if (fields.Read("scale", value)) transform->setLocalScale(value);
  }

  // Attaches the component at once but only queues its fields, because the ids they may name can
  // belong to nodes not built yet. A bad entry or an unknown type costs just this component; the
  // node and its other components stay.
  void AddComponent(const nlohmann::json& entry, GameObject* object, const std::string& where) {
    const auto typeIt = entry.is_object() ? entry.find("type") : entry.end();
    if (!entry.is_object() || typeIt == entry.end() || !typeIt->is_string()) {
      Log::Warning(where + ": a component entry needs a \"type\" text; skipped");
      return;
    }
    const std::string type = typeIt->get<std::string>();
    std::unique_ptr<Component> component = ComponentRegistry::Create(type);
    if (!component) {
      Log::Warning(where + ": unknown component type \"" + type + "\"; skipped");
      return;
    }
    Component* attached = object->AttachComponent(std::move(component));
    if (attached != nullptr) fields_.push_back({attached->handle<Component>(), &entry, where + " " + type});
  }

  void ReadAllFields() {
    for (const PendingFields& pending : fields_) {
      Component* component = pending.component.get();
      if (component == nullptr) continue;
      Fields fields(*pending.entry, &refs_, pending.where);
      // A component that throws is logged and left with what it had read; the remaining ones still
      // get their fields.
      try {
        component->ReadFields(fields);
      } catch (const std::exception& error) {
        Log::Exception(error);
      }
      for (const std::string& key : fields.Unread()) {
        Log::Warning(pending.where + ": unknown field \"" + key + "\"");
      }
    }
  }

  // Children first, so the root's switch wakes the whole tree top-down.
  void Activate() {
    for (const PendingActivation& pending : activations_) {
      if (GameObject* object = pending.object.get()) object->SetActive(pending.active);
    }
  }

  static void WarnUnknownKeys(const nlohmann::json& object, const std::set<std::string, std::less<>>& known,
                              const std::string& where) {
    for (auto it = object.begin(); it != object.end(); ++it) {
      if (!known.contains(it.key())) Log::Warning(where + ": unknown field \"" + it.key() + "\"");
    }
  }

  std::string source_;
  Fields::RefMap refs_;
  std::vector<PendingFields> fields_;
  std::vector<PendingActivation> activations_;
};

struct CloneActivation {
  Handle<GameObject> object;
  bool active;
};

// Copies one object and its descendants switched off, appending to activations children first, as
// BuildNode does. Local position, rotation and scale are copied, so a child keeps its place
// relative to its copied parent.
GameObject* CloneNode(const GameObject* original, Transform* parent, std::vector<CloneActivation>& activations) {
  GameObject* copy = GameObject::Create(original->name());
  copy->SetActive(false);
  if (parent != nullptr) copy->transform()->SetParent(parent, false);
  copy->setLayer(original->layer());
  copy->setTag(original->tag());
  const Transform* from = original->transform();
  Transform* to = copy->transform();
  to->setLocalPosition(from->localPosition());
  to->setLocalRotation(from->localRotation());
  to->setLocalScale(from->localScale());
  for (const auto& component : original->components()) {
    // GameObject::Create has already given the copy its transform; cloning the original's would
    // add a second.
    if (component.get() == from) continue;
    std::unique_ptr<Component> clone = component->Clone();
    if (!clone) {
      const std::string type = ComponentRegistry::NameOf(*component);
      Log::Warning("Instantiate: a component" + (type.empty() ? std::string() : " \"" + type + "\"") + " of \"" +
                   original->name() + "\" has no Clone hook; left out of the copy");
      continue;
    }
    copy->AttachComponent(std::move(clone));
  }
  for (int i = 0; i < from->childCount(); ++i) CloneNode(from->GetChild(i)->gameObject(), to, activations);
  // activeSelf is the object's own flag, so a child that is on below a parent that is off is
  // copied as on.
  activations.push_back({copy->handle<GameObject>(), original->activeSelf()});
  return copy;
}

}  // namespace

// LoadTemplate has already logged the reason for a null. The root keeps the name its JSON gives,
// with no "(Clone)" added.
GameObject* Instantiate(std::string_view templatePath, Transform* parent) {
  const nlohmann::json* document = Resources::LoadTemplate(templatePath);
  if (document == nullptr) return nullptr;
  return TemplateBuilder(std::string(templatePath)).Build(*document, parent);
}

GameObject* Instantiate(const ObjectTemplate& objectTemplate, Transform* parent) {
  if (objectTemplate.destroyed()) {
    Log::Error("Instantiate: the template \"" + objectTemplate.name() + "\" has been destroyed");
    return nullptr;
  }
  GameObject* instance = TemplateBuilder(objectTemplate.source()).Build(objectTemplate.node(), parent);
  if (instance != nullptr) instance->setName(objectTemplate.name() + "(Clone)");
  return instance;
}

GameObject* Instantiate(const nlohmann::json& node, Transform* parent) {
  return TemplateBuilder("template").Build(node, parent);
}

GameObject* Instantiate(const GameObject* original, Transform* parent) {
  if (original == nullptr || original->isDestroying()) {
    Log::Error("Instantiate: the object to clone is null or destroyed");
    return nullptr;
  }
  std::vector<CloneActivation> activations;
  GameObject* copy = CloneNode(original, parent, activations);
  // The name, and for a root the placement, are set before activation, so hooks see the final
  // ones. The ObjectTemplate overload renames after Build, when the hooks have already run.
  copy->setName(original->name() + "(Clone)");
  // CloneNode copied local values, which are relative to the original's parent. An original at
  // local x 2 below an unrotated, unscaled parent at x 10 stands at world x 12; without this block
  // the copy would land at 2.
  if (parent == nullptr) {
    copy->transform()->setPosition(original->transform()->position());
    copy->transform()->setRotation(original->transform()->rotation());
    copy->transform()->setLocalScale(original->transform()->lossyScale());
  }
  for (const CloneActivation& pending : activations) {
    if (GameObject* object = pending.object.get()) object->SetActive(pending.active);
  }
  return copy;
}

// An array is taken as the node list itself; an object must hold it under "objects". An empty
// array is valid and builds nothing, and the result stays true when BuildAll skips nodes that are
// not objects.
bool BuildSceneFromTemplate(const nlohmann::json& document, std::string_view where) {
  const nlohmann::json* nodes = &document;
  if (document.is_object()) {
    auto it = document.find("objects");
    nodes = it != document.end() ? &*it : nullptr;
  }
  if (nodes == nullptr || !nodes->is_array()) {
    Log::Error(std::string(where) + ": a scene template holds {\"objects\": [...]} or an array of nodes");
    return false;
  }
  TemplateBuilder(std::string(where)).BuildAll(*nodes);
  return true;
}

}  // namespace kelvo
