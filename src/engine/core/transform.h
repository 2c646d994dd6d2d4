#pragma once
// Transform: placement of a GameObject and its place in the hierarchy.
// World values are derived from the parent chain on demand.

#include <string_view>

#include "engine/core/component.h"
#include "engine/math/matrix4x4.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"

namespace kelvo {

class Transform final : public Component {
 public:
  Transform() = default;

  // Hierarchy.
  Transform* parent() const;
  // Moves this object under `parent` (null: a root of its scene), appended
  // as the last child. With worldPositionStays the world position, rotation
  // and (as far as it can be) scale are kept; otherwise the local values
  // are. Making an object its own ancestor is refused with an error.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  Transform* root() const;
  int childCount() const;
  // Null when out of range.
  Transform* GetChild(int index) const;
  // A descendant by path of child names ("a/b/c"), or null.
  Transform* Find(std::string_view path) const;
  bool IsChildOf(const Transform* ancestor) const;  // true for itself too
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);  // clamped
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();

  // Local placement.
  const Vector3& localPosition() const { return localPosition_; }
  void setLocalPosition(const Vector3& position) { localPosition_ = position; }
  const Quaternion& localRotation() const { return localRotation_; }
  void setLocalRotation(const Quaternion& rotation) { localRotation_ = rotation.normalized(); }
  Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void setLocalEulerAngles(const Vector3& degrees) { localRotation_ = Quaternion::Euler(degrees); }
  const Vector3& localScale() const { return localScale_; }
  void setLocalScale(const Vector3& scale) { localScale_ = scale; }

  // World placement.
  Vector3 position() const;
  void setPosition(const Vector3& position);
  Quaternion rotation() const;
  void setRotation(const Quaternion& rotation);
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  void setEulerAngles(const Vector3& degrees) { setRotation(Quaternion::Euler(degrees)); }
  // World scale, exact for unrotated or uniformly scaled chains.
  Vector3 lossyScale() const;
  Matrix4x4 localToWorldMatrix() const;
  Matrix4x4 worldToLocalMatrix() const;

  Vector3 right() const { return rotation() * Vector3::right(); }
  Vector3 up() const { return rotation() * Vector3::up(); }
  Vector3 forward() const { return rotation() * Vector3::forward(); }

  Vector3 TransformPoint(const Vector3& local) const;
  Vector3 InverseTransformPoint(const Vector3& world) const;
  Vector3 TransformDirection(const Vector3& local) const { return rotation() * local; }
  Vector3 InverseTransformDirection(const Vector3& world) const;

  void Translate(const Vector3& worldOffset) { setPosition(position() + worldOffset); }
  // Rotates about the local axes by Euler degrees.
  void Rotate(const Vector3& degrees) { setLocalRotation(localRotation_ * Quaternion::Euler(degrees)); }

 private:
  Vector3 localPosition_;
  Quaternion localRotation_;
  Vector3 localScale_ = Vector3::one();
};

}  // namespace kelvo
