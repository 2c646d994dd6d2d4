#pragma once
// UIGeometry: the quads a widget fills, in the widget's local space (design
// pixels). Every 4 entries are one quad: bottom-left, top-left, top-right,
// bottom-right; a triangle repeats its last corner.

#include <vector>

#include "engine/math/color.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"

namespace kelvo::gui {

struct UIGeometry {
  std::vector<Vector3> verts;
  std::vector<Vector2> uvs;
  std::vector<Color> cols;

  void Clear() {
    verts.clear();
    uvs.clear();
    cols.clear();
  }
  bool hasVertices() const { return !verts.empty(); }
  int quadCount() const { return static_cast<int>(verts.size() / 4); }
  // An axis-aligned quad from (x0, y0) to (x1, y1) with uv from (u0, v0) to (u1, v1).
  void AddQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, const Color& color) {
    verts.insert(verts.end(), {{x0, y0, 0}, {x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0}});
    uvs.insert(uvs.end(), {{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}});
    cols.insert(cols.end(), {color, color, color, color});
  }
};

}  // namespace kelvo::gui
