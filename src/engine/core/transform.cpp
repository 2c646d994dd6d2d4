/*
 * Answers hierarchy queries and converts between local and world placement. The tree itself lives
 * in GameObject (parent_, children_) and in the scene's roots_; a Transform stores just its local
 * position, rotation and scale. World getters walk up the parent chain at each call, so there is
 * no cached value to invalidate, but the cost grows with depth. World setters convert through the
 * parent and store the local result.
 */
#include "engine/core/transform.h"

#include <algorithm>

#include "engine/core/internal.h"
#include "engine/core/scene.h"

namespace kelvo {
namespace {

// A zero divisor returns the value unchanged, which keeps infinities and NaN out of the local
// scale when a parent is flattened on an axis.
float SafeDivide(float value, float by) { return by == 0.0f ? value : value / by; }

}  // namespace

Transform* Transform::parent() const {
  GameObject* parent = gameObject()->parent_;
  return parent ? parent->transform() : nullptr;
}

Transform* Transform::root() const {
  const GameObject* node = gameObject();
  while (node->parent_ != nullptr) node = node->parent_;
  return node->transform();
}

int Transform::childCount() const { return static_cast<int>(gameObject()->children_.size()); }

Transform* Transform::GetChild(int index) const {
  const auto& children = gameObject()->children_;
  if (index < 0 || index >= static_cast<int>(children.size())) return nullptr;
  return children[static_cast<std::size_t>(index)]->transform();
}

// Descends one name per round, taking the first child that matches, and does not backtrack: if two
// children are called "a" and just the second holds "b", "a/b" gives null.
Transform* Transform::Find(std::string_view path) const {
  const Transform* node = this;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    // Empty parts are skipped, so "/a//b" finds the same object as "a/b".
    if (part.empty()) continue;
    const Transform* next = nullptr;
    for (const auto& child : node->gameObject()->children_) {
      if (child->name() == part) {
        next = child->transform();
        break;
      }
    }
    if (next == nullptr) return nullptr;
    node = next;
  }
  // A path without names, such as "" or "/", never leaves this node and gives null.
  return node == this ? nullptr : const_cast<Transform*>(node);
}

bool Transform::IsChildOf(const Transform* ancestor) const {
  if (ancestor == nullptr) return false;
  for (const GameObject* node = gameObject(); node != nullptr; node = node->parent_) {
    if (node == ancestor->gameObject()) return true;
  }
  return false;
}

int Transform::GetSiblingIndex() const {
  const GameObject* self = gameObject();
  const auto& list = self->parent_ ? self->parent_->children_ : self->scene_->roots_;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].get() == self) return static_cast<int>(i);
  }
  return 0;
}

void Transform::SetSiblingIndex(int index) {
  GameObject* self = gameObject();
  auto& list = self->parent_ ? self->parent_->children_ : self->scene_->roots_;
  const int from = GetSiblingIndex();
  // The upper bound is valid because the list holds at least this object.
  const int to = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
  if (from == to) return;
  auto owned = std::move(list[static_cast<std::size_t>(from)]);
  list.erase(list.begin() + from);
  // The index counts positions after the erase, so it is the final one: moving A to 2 in [A, B, C]
  // leaves [B, C], then gives [B, C, A].
  list.insert(list.begin() + to, std::move(owned));
}

void Transform::SetAsLastSibling() {
  GameObject* self = gameObject();
  const auto& list = self->parent_ ? self->parent_->children_ : self->scene_->roots_;
  SetSiblingIndex(static_cast<int>(list.size()) - 1);
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  GameObject* self = gameObject();
  if (self->isDestroying()) return;
  if (newParent == parent()) return;
  // IsChildOf is true for the object itself, so this also refuses self-parenting. A cycle would
  // make the walks up parent_ endless.
  if (newParent != nullptr && newParent->IsChildOf(this)) {
    Log::Error("SetParent: \"" + self->name() + "\" cannot become a child of itself or of its own descendant \"" +
               newParent->gameObject()->name() + "\"");
    return;
  }
  if (newParent != nullptr && newParent->gameObject()->isDestroying()) {
    Log::Warning("SetParent: \"" + newParent->gameObject()->name() + "\" is being destroyed; \"" + self->name() +
                 "\" stays where it is");
    return;
  }
  // World values depend on the old parent chain, so they must be read before the object is
  // detached.
  const Vector3 worldPosition = position();
  const Quaternion worldRotation = rotation();
  const Vector3 worldScale = lossyScale();

  // Remembered before Detach so that an object losing its parent becomes a root of the scene it
  // was in.
  Scene* scene = self->scene_;
  std::unique_ptr<GameObject> owned = Hierarchy::Detach(self);
  if (!owned) return;
  if (newParent != nullptr) {
    Hierarchy::AttachChild(std::move(owned), newParent->gameObject());
  } else {
    Hierarchy::AttachRoot(std::move(owned), scene);
  }

  if (worldPositionStays) {
    setRotation(worldRotation);
    setPosition(worldPosition);
    const Vector3 parentScale = newParent ? newParent->lossyScale() : Vector3::one();
    // Dividing by the parent's world scale undoes it: world scale 2 under a parent of scale 4
    // gives local 0.5.
    localScale_ = {SafeDivide(worldScale.x, parentScale.x), SafeDivide(worldScale.y, parentScale.y),
                   SafeDivide(worldScale.z, parentScale.z)};
  }
  // Comes last, so the refresh sees the new parent and the final placement.
  Lifecycle::Refresh(self);
}

Vector3 Transform::position() const {
  const Transform* p = parent();
  // The parent's matrix is enough here, since an object's own rotation and scale do not move its
  // origin.
  return p ? p->localToWorldMatrix().MultiplyPoint3x4(localPosition_) : localPosition_;
}

void Transform::setPosition(const Vector3& world) {
  const Transform* p = parent();
  localPosition_ = p ? p->worldToLocalMatrix().MultiplyPoint3x4(world) : world;
}

Quaternion Transform::rotation() const {
  Quaternion result = localRotation_;
  // Each ancestor multiplies from the left, so the root's rotation is applied last.
  for (const Transform* p = parent(); p != nullptr; p = p->parent()) result = p->localRotation_ * result;
  return result;
}

void Transform::setRotation(const Quaternion& world) {
  const Transform* p = parent();
  // Normalizing keeps rounding errors from building up over repeated sets.
  localRotation_ = (p ? Quaternion::Inverse(p->rotation()) * world : world).normalized();
}

// Multiplies scales axis by axis and leaves rotations out: a parent of (2, 1, 1) and a child of
// (1, 3, 1) give (2, 3, 1).
Vector3 Transform::lossyScale() const {
  Vector3 result = localScale_;
  for (const Transform* p = parent(); p != nullptr; p = p->parent()) result = Vector3::Scale(p->localScale_, result);
  return result;
}

Matrix4x4 Transform::localToWorldMatrix() const {
  Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
  const Transform* p = parent();
  return p ? p->localToWorldMatrix() * local : local;
}

Matrix4x4 Transform::worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }

Vector3 Transform::TransformPoint(const Vector3& local) const { return localToWorldMatrix().MultiplyPoint3x4(local); }

Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
  return worldToLocalMatrix().MultiplyPoint3x4(world);
}

// Uses rotation alone, so the vector keeps its length whatever the scale, unlike
// InverseTransformPoint.
Vector3 Transform::InverseTransformDirection(const Vector3& world) const {
  return Quaternion::Inverse(rotation()) * world;
}

}  // namespace kelvo
