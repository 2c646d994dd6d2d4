#pragma once
// Four floats: shader parameters, clip regions (centre x, centre y, width,
// height) or a rectangle's edges (left, bottom, right, top).

namespace kelvo {

struct Vector4 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;
  bool operator==(const Vector4&) const = default;
};

}  // namespace kelvo
