#pragma once
// Small value types of the toolkit.

#include "engine/math/vector4.h"

namespace kelvo::gui {

// Four floats: a clip region (centre x, centre y, width, height) or a
// rectangle's edges (left, bottom, right, top). The engine's own type, so
// shader parameters and clip regions pass between the two unchanged.
using Vector4 = kelvo::Vector4;

}  // namespace kelvo::gui
