/*
 * Stores a rectangle as one corner plus a size, either part of which may be negative. The edge
 * accessors put the edges in order, and the containment and overlap tests use those, so a flipped
 * rectangle behaves like its upright twin there. position(), size() and equality work on the raw
 * fields instead.
 */
#pragma once

#include "engine/math/vector2.h"

namespace kelvo {

// An axis-aligned rectangle: position of the minimum corner and a size.
struct Rect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;

  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
  constexpr Rect(Vector2 position, Vector2 size) : x(position.x), y(position.y), width(size.x), height(size.y) {}

  static constexpr Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax) {
    return {xmin, ymin, xmax - xmin, ymax - ymin};
  }

  // Example: x = 10 with width = -4 spans 6 to 10.
  constexpr float xMin() const { return width < 0 ? x + width : x; }
  constexpr float xMax() const { return width < 0 ? x : x + width; }
  constexpr float yMin() const { return height < 0 ? y + height : y; }
  constexpr float yMax() const { return height < 0 ? y : y + height; }
  constexpr Vector2 position() const { return {x, y}; }
  constexpr Vector2 size() const { return {width, height}; }
  // Needs no sign check: 10 + -4 / 2 = 8, the middle of 6 to 10.
  constexpr Vector2 center() const { return {x + width / 2, y + height / 2}; }
  constexpr Vector2 min() const { return {xMin(), yMin()}; }
  constexpr Vector2 max() const { return {xMax(), yMax()}; }

  // Minimum edges inclusive, maximum edges exclusive.
  constexpr bool Contains(Vector2 p) const { return p.x >= xMin() && p.x < xMax() && p.y >= yMin() && p.y < yMax(); }
  // Strict comparisons, so rectangles that only share an edge do not overlap.
  constexpr bool Overlaps(const Rect& o) const {
    return o.xMax() > xMin() && o.xMin() < xMax() && o.yMax() > yMin() && o.yMin() < yMax();
  }
  constexpr bool operator==(const Rect&) const = default;
};

}  // namespace kelvo
