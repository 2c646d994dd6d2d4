/*
 * Looks up, arranges, positions and recolours UI objects for callers that hold either a game
 * object or one of its components. GetGameObject resolves the argument, and the helpers then work
 * on that object, its transform, or the widgets and panels under it; SetGameObjectName and
 * SetComponentEnable test the argument itself instead. No state is kept here: the grey and dark
 * looks live in the widgets, and the calls that undo them work from the widgets' current values.
 */
#include "ui/UITools.h"

#include <algorithm>

#include "engine/assets/instantiate.h"
#include "engine/core/component.h"
#include "engine/core/transform.h"
#include "engine/log/log.h"
#include "engine/math/color.h"
#include "engine/render/layers.h"
#include "toolkit/UILabel.h"
#include "toolkit/UIPanel.h"
#include "toolkit/UIRoot.h"
#include "toolkit/UISprite.h"
#include "toolkit/UITweener.h"
#include "toolkit/UIWidget.h"

using kelvo::Color;
using kelvo::GameObject;
using kelvo::Object;
using kelvo::Transform;
using kelvo::Vector3;
using kelvo::gui::UILabel;
using kelvo::gui::UIPanel;
using kelvo::gui::UIWidget;

namespace {

// The transform of a resolved object, or null with a warning naming the
// operation (transform setters need a real object).
Transform* TransformOf(Object* obj, const char* operation) {
  GameObject* go = UITools::GetGameObject(obj);
  if (go == nullptr) {
    kelvo::Log::Warning(std::string("[UITools.") + operation + "] obj is null");
    return nullptr;
  }
  return go->transform();
}

// An unresolved root gives an empty list, so the colour and alpha loops built on this simply do
// nothing.
std::vector<UIWidget*> WidgetsUnder(Object* root) {
  GameObject* go = UITools::GetGameObject(root);
  return go == nullptr ? std::vector<UIWidget*>{} : go->GetComponentsInChildren<UIWidget>(true);
}

// Exactly a label: subclasses of the label keep their own look.
UILabel* PlainLabel(UIWidget* widget) {
  // A dynamic_cast would also accept subclasses, hence the exact type comparison. The widget must
  // not be null, since typeid dereferences it.
  return typeid(*widget) == typeid(UILabel) ? static_cast<UILabel*>(widget) : nullptr;
}

// Paths start below the UI root and below the object named "UICamera"; the
// root's other cameras are levels of the path like any object.
bool IsPathTop(const GameObject* go) {
  return go->GetComponent<kelvo::gui::UIRoot>() != nullptr || go->name() == "UICamera";
}

// Parents come before their children in the result. The recursion shares one list, so it depends
// on GetComponents adding to out instead of replacing its contents.
void CollectPanels(GameObject* go, std::vector<UIPanel*>& out) {
  go->GetComponents(out);
  Transform* transform = go->transform();
  for (int i = 0; i < transform->childCount(); ++i) CollectPanels(transform->GetChild(i)->gameObject(), out);
}

void SetLayerRecursively(GameObject* go, int layer) {
  go->setLayer(layer);
  Transform* transform = go->transform();
  for (int i = 0; i < transform->childCount(); ++i) SetLayerRecursively(transform->GetChild(i)->gameObject(), layer);
}

}  // namespace

// --- lookup and paths ---------------------------------------------------------

GameObject* UITools::GetGameObject(Object* obj) {
  if (obj == nullptr) return nullptr;
  if (auto* go = dynamic_cast<GameObject*>(obj)) return go;
  if (auto* component = dynamic_cast<kelvo::Component*>(obj)) return component->gameObject();
  return nullptr;
}

// Looks at direct children and returns the first match in sibling order, so a later sibling with
// the same name cannot be reached by path.
GameObject* UITools::GetChildObject(const std::string& name, Object* widget) {
  GameObject* go = GetGameObject(widget);
  if (go == nullptr) return nullptr;
  Transform* transform = go->transform();
  for (int i = 0; i < transform->childCount(); ++i) {
    GameObject* child = transform->GetChild(i)->gameObject();
    if (child->name() == name) return child;
  }
  return nullptr;
}

GameObject* UITools::Walk(const std::string& cascadePath, GameObject* from) {
  GameObject* node = from;
  std::size_t begin = 0;
  while (node != nullptr) {
    const std::size_t slash = cascadePath.find('/', begin);
    // For "a/b" the first pass takes "a" and moves begin to 2; the second finds no slash, takes
    // "b" and ends the loop. A leading, double or trailing slash yields an empty part, which
    // matches only a child with an empty name, so such a path normally fails.
    const std::string part = cascadePath.substr(begin, slash == std::string::npos ? std::string::npos : slash - begin);
    node = GetChildObject(part, node);
    if (slash == std::string::npos) break;
    begin = slash + 1;
  }
  if (node == nullptr) Logger::Error("Cascade Name  \"" + cascadePath + "\"  is  an  invalid node path.");
  return node;
}

GameObject* UITools::GetGameObject(const std::string& cascadePath, Object* fromRoot) {
  GameObject* root = GetGameObject(fromRoot);
  // Walk would search for a child with an empty name, so the empty path is answered here with the
  // root, which may be null.
  if (cascadePath.empty()) return root;
  return Walk(cascadePath, root);
}

std::string UITools::GetGameObjectPath(Object* obj, bool /*includeUIRoot*/) {
  GameObject* go = GetGameObject(obj);
  std::vector<const std::string*> names;
  // Climbs from the object and stops below the path top, whose own name is left out. An object
  // "title" in "panel" under "UICamera" collects title, panel, and the reversed join below gives
  // "panel/title". A null object or the top itself gives an empty path.
  for (GameObject* node = go; node != nullptr && !IsPathTop(node);) {
    names.push_back(&node->name());
    Transform* parent = node->transform()->parent();
    node = parent == nullptr ? nullptr : parent->gameObject();
  }
  std::string path;
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    if (!path.empty()) path += '/';
    path += **name;
  }
  return path;
}

// --- hierarchy and naming -----------------------------------------------------

GameObject* UITools::SetParent(Object* parentObj, Object* subObj) {
  GameObject* child = SetParentNoReset(parentObj, subObj);
  if (child == nullptr) return nullptr;
  Transform* transform = child->transform();
  transform->setLocalPosition(Vector3::zero());
  transform->setLocalRotation(kelvo::Quaternion::identity());
  transform->setLocalScale(Vector3::one());
  return child;
}

GameObject* UITools::SetParentNoReset(Object* parentObj, Object* subObj) {
  GameObject* child = GetGameObject(subObj);
  GameObject* parent = GetGameObject(parentObj);
  if (child == nullptr || parent == nullptr) {
    // With just the parent missing, the child is returned unmoved, so a non-null result does not
    // prove that the parent changed.
    kelvo::Log::Warning("[UITools.SetParent] parent or child is null");
    return child;
  }
  child->transform()->SetParent(parent->transform(), false);
  // Applies to the child alone; its descendants keep their layers, unlike with SetGameObjectLayer.
  child->setLayer(parent->layer());
  return child;
}

GameObject* UITools::CloneGameObject(Object* srcObj, Object* rootObj, const std::string& name) {
  GameObject* source = GetGameObject(srcObj);
  if (source == nullptr) {
    kelvo::Log::Warning("[UITools.CloneGameObject] srcObj is null");
    return nullptr;
  }
  GameObject* root = GetGameObject(rootObj);
  GameObject* copy = kelvo::Instantiate(source, root == nullptr ? nullptr : root->transform());
  if (copy == nullptr) return nullptr;
  copy->setName(name);
  // The source may be an inactive template, so the copy is switched on explicitly. Under a root
  // its position and scale are reset too, while its rotation stays as instantiated.
  copy->SetActive(true);
  if (root != nullptr) {
    copy->transform()->setLocalPosition(Vector3::zero());
    copy->transform()->setLocalScale(Vector3::one());
  }
  return copy;
}

void UITools::SetGameObjectName(Object* obj, const std::string& name) {
  auto* go = dynamic_cast<GameObject*>(obj);
  if (go == nullptr) {
    kelvo::Log::Warning("[SetGameObjectName]   obj is not GameObject  ");
    return;
  }
  go->setName(name);
}

void UITools::ShowHide(Object* obj, bool state) {
  GameObject* go = GetGameObject(obj);
  if (go == nullptr) return;
  go->SetActive(state);
  if (state) {
    // Done after activation, so the widgets are already shown when they are told to refresh;
    // hiding needs no such pass.
    for (UIWidget* widget : go->GetComponentsInChildren<UIWidget>(true)) widget->MarkAsChanged();
  }
}

void UITools::SetComponentEnable(Object* obj, bool value) {
  // Colliders are behaviours here, so one case covers both.
  if (auto* behaviour = dynamic_cast<kelvo::Behaviour*>(obj)) {
    behaviour->setEnabled(value);
    return;
  }
  kelvo::Log::Warning(std::string("obj can not  set Enable ") + (value ? "True" : "False"));
}

void UITools::SetGameObjectLayer(Object* obj, const std::string& layer) {
  const int number = kelvo::LayerMask::NameToLayer(layer);
  // Stops a negative number from being written to the object and its whole subtree.
  if (number < 0) {
    Logger::Error("SetGameObjectLayer unknown layer \"" + layer + "\"");
    return;
  }
  SetGameObjectLayer(obj, number);
}

void UITools::SetGameObjectLayer(Object* obj, int layer) {
  GameObject* go = GetGameObject(obj);
  if (go == nullptr) {
    Logger::Warning("SetGameObjectLayer go is null, layer = " + std::to_string(layer));
    return;
  }
  SetLayerRecursively(go, layer);
}

// --- transform setters --------------------------------------------------------

void UITools::SetPosition2(Object* obj, float x, float y) { SetPosition(obj, Vector3(x, y, 0.0f)); }

void UITools::SetPosition(Object* obj, const Vector3& pos) {
  if (Transform* transform = TransformOf(obj, "SetPosition")) transform->setPosition(pos);
}

// The target is resolved first, so a missing one leaves obj untouched. A missing obj is reported
// under the name SetPosition, since that call does the write.
void UITools::SetPositionByObject(Object* obj, Object* to) {
  if (Transform* target = TransformOf(to, "SetPositionByObject")) SetPosition(obj, target->position());
}

void UITools::SetLocalPosition2(Object* obj, float x, float y) { SetLocalPosition(obj, Vector3(x, y, 0.0f)); }

void UITools::SetLocalPosition(Object* obj, const Vector3& pos) {
  if (Transform* transform = TransformOf(obj, "SetLocalPosition")) transform->setLocalPosition(pos);
}

// Copies the local numbers as they are, so the two objects coincide only if their parents' spaces
// match. With unrotated, unscaled parents at x 100 and x 0, a target at local x 10 sits at world
// 110, while obj lands at 10.
void UITools::SetLocalPositionByObject(Object* obj, Object* to) {
  if (Transform* target = TransformOf(to, "SetLocalPositionByObject")) SetLocalPosition(obj, target->localPosition());
}

void UITools::SetScale2(Object* obj, float x, float y) { SetScale(obj, Vector3(x, y, 1.0f)); }

void UITools::SetScale(Object* obj, const Vector3& scale) {
  if (Transform* transform = TransformOf(obj, "SetScale")) transform->setLocalScale(scale);
}

void UITools::SetScaleByObject(Object* obj, Object* to) {
  if (Transform* target = TransformOf(to, "SetScaleByObject")) SetScale(obj, target->localScale());
}

void UITools::SetRotation3(Object* obj, float x, float y, float z) {
  if (Transform* transform = TransformOf(obj, "SetRotation3")) transform->setLocalEulerAngles(Vector3(x, y, z));
}

void UITools::SetRotation(Object* obj, const kelvo::Quaternion& euler) {
  if (Transform* transform = TransformOf(obj, "SetRotation")) transform->setLocalRotation(euler);
}

// --- widgets and panels -------------------------------------------------------

void UITools::SetAlphaVal(Object* root, float alpha) {
  // Writes the same alpha to each widget, so differences in transparency between them are lost.
  for (UIWidget* widget : WidgetsUnder(root)) widget->setAlpha(alpha);
}

// Sets one widget on the object itself and leaves children alone; AddNGUIDepth shifts the whole
// subtree and so keeps its relative order.
void UITools::SetWidgetDepth(Object* obj, int depth) {
  GameObject* go = GetGameObject(obj);
  UIWidget* widget = go == nullptr ? nullptr : go->GetComponent<UIWidget>();
  if (widget == nullptr) {
    Logger::Warning("[UITools.SetWidgetDepth]The obj has not UIWidget Component!!");
    return;
  }
  widget->setDepth(depth);
}

void UITools::AddNGUIDepth(Object* obj, int value) {
  if (GetGameObject(obj) == nullptr) {
    Logger::Warning("UITools.AddNGUIDepth object is null");
    return;
  }
  for (UIWidget* widget : WidgetsUnder(obj)) widget->setDepth(widget->depth() + value);
}

void UITools::SetUIWidgetSize(Object* obj, int width, int height) {
  GameObject* go = GetGameObject(obj);
  if (go == nullptr) return;
  for (UIWidget* widget : go->GetComponents<UIWidget>()) widget->SetDimensions(width, height);
}

void UITools::NGUISetFlip(Object* obj, int flip) {
  using Flip = kelvo::gui::UISprite::Flip;
  GameObject* go = GetGameObject(obj);
  auto* sprite = go == nullptr ? nullptr : go->GetComponent<kelvo::gui::UISprite>();
  if (sprite == nullptr) return;
  // Checked before the cast, which would otherwise turn an out-of-range number into a Flip with no
  // named value.
  if (flip < 0 || flip > 3) {
    kelvo::Log::Warning("[UITools.NGUISetFlip] unknown flip mode " + std::to_string(flip));
    return;
  }
  sprite->setFlip(static_cast<Flip>(flip));
}

std::vector<UIPanel*> UITools::GetPanelList(Object* go) {
  std::vector<UIPanel*> panels;
  if (GameObject* root = GetGameObject(go)) CollectPanels(root, panels);
  return panels;
}

int UITools::ChangePanelDepth(Object* go, int depth) {
  // Starting at 0 makes that the lowest result: panels at 2 and 7 raised by 10 return 17, but no
  // panels, or depths that all stay negative, return 0.
  int largest = 0;
  for (UIPanel* panel : GetPanelList(go)) {
    panel->setDepth(panel->depth() + depth);
    largest = std::max(largest, panel->depth());
  }
  return largest;
}

int UITools::ChangePanelRenderQueue(Object* go, int renderQueue) {
  // Other values fall back to mode 0, so 7 returns 0. The mode is returned even when there are no
  // panels to set.
  const int mode = renderQueue == 1 || renderQueue == 2 ? renderQueue : 0;
  for (UIPanel* panel : GetPanelList(go)) panel->setRenderQueue(static_cast<UIPanel::RenderQueue>(mode));
  return mode;
}

// --- colour states ------------------------------------------------------------

void UITools::SetRootGrey(Object* root) {
  for (UIWidget* widget : WidgetsUnder(root)) {
    const Color c = widget->color();
    if (UILabel* label = PlainLabel(widget)) {
      label->setEffectStyle(UILabel::Effect::None);
      label->setApplyGradient(false);
      // The usual luma weights, which add up to 1, so white stays white and pure red becomes 0.299
      // in each channel. The effect and gradient are switched off above because they could still
      // show colour.
      const float level = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
      label->setColor(Color(level, level, level, c.a));
    } else {
      // The grey look comes from the grey drawing program rather than a
      // colour code that materials would have to recognise.
      widget->setIsGray(true);
    }
  }
}

void UITools::SetRootNorFromGrey(Object* root) {
  for (UIWidget* widget : WidgetsUnder(root)) {
    // SetRootGrey overwrote these labels' colours without keeping them, so there is nothing to
    // restore from and they are left as they are.
    if (PlainLabel(widget) != nullptr) continue;
    widget->setIsGray(false);
    // Resets the tint to white, whatever it was before the grey look; just the alpha survives.
    widget->setColor(Color(1.0f, 1.0f, 1.0f, widget->color().a));
  }
}

void UITools::SetRootDark(Object* root) {
  for (UIWidget* widget : WidgetsUnder(root)) {
    if (UILabel* label = PlainLabel(widget)) {
      Color effect = label->effectColor();
      // Hides the effect through its alpha and keeps its colour, so SetRootNormal can bring it
      // back.
      effect.a = 0.0f;
      label->setEffectColor(effect);
      label->setApplyGradient(false);
    }
    const Color c = widget->color();
    // Scales the current colour, so repeated calls keep darkening, and each needs its own
    // SetRootNormal. Were the factor 0.5, 0.8 would go to 0.4 and then 0.2.
    widget->setColor(Color(c.r * kDarkFactor, c.g * kDarkFactor, c.b * kDarkFactor, c.a));
  }
}

void UITools::SetRootNormal(Object* root) {
  for (UIWidget* widget : WidgetsUnder(root)) {
    if (UILabel* label = PlainLabel(widget)) {
      Color effect = label->effectColor();
      effect.a = 1.0f;
      label->setEffectColor(effect);
      label->setApplyGradient(true);
    }
    const Color c = widget->color();
    // The clamp matters when no SetRootDark came before: with a factor of 0.5, 0.8 would become
    // 1.6 and is held at 1. The factor must not be 0.
    widget->setColor(Color(std::min(1.0f, c.r / kDarkFactor), std::min(1.0f, c.g / kDarkFactor),
                           std::min(1.0f, c.b / kDarkFactor), c.a));
  }
}

void UITools::SetRootDarkFixed(Object* root) {
  // Fades to an absolute colour, so repeating it does not darken further, unlike SetRootDark. The
  // tween starts on the root's own object, not on each widget below, and its target alpha is 1.
  kelvo::gui::TweenColor::Begin(GetGameObject(root), 1.0f, Color(kDarkFactor, kDarkFactor, kDarkFactor, 1.0f));
}

void UITools::SetRootNorFixed(Object* root) {
  kelvo::gui::TweenColor::Begin(GetGameObject(root), 1.0f, Color(1.0f, 1.0f, 1.0f, 1.0f));
}
