#pragma once
// Small value types of the toolkit.

namespace kelvo::gui {

// Four floats: a clip region (centre x, centre y, width, height) or a
// rectangle's edges (left, bottom, right, top).
struct Vector4 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;
  bool operator==(const Vector4&) const = default;
};

}  // namespace kelvo::gui
