/*
 * Finds the chosen corner or edge middle of the visible screen in the UI root's own space and
 * moves the object there. ReadFields fills corner and offset from the template. Place combines
 * them with the root's height and the screen's aspect, and keeps nothing between calls, so a
 * resized screen is followed at the next late update.
 */
#include "ui/ScreenCornerAnchor.h"

#include <string>

#include "engine/core/fields.h"
#include "engine/core/transform.h"
#include "engine/log/log.h"
#include "engine/render/screen.h"
#include "toolkit/UIRoot.h"

namespace {

using Pivot = kelvo::gui::UIWidget::Pivot;

constexpr std::pair<const char*, Pivot> kCorners[] = {
    {"TopLeft", Pivot::TopLeft},         {"Top", Pivot::Top},
    {"TopRight", Pivot::TopRight},       {"Left", Pivot::Left},
    {"Center", Pivot::Center},           {"Right", Pivot::Right},
    {"BottomLeft", Pivot::BottomLeft},   {"Bottom", Pivot::Bottom},
    {"BottomRight", Pivot::BottomRight},
};

}  // namespace

void ScreenCornerAnchor::Place() {
  auto* root = GetComponentInParent<kelvo::gui::UIRoot>(true);
  if (root == nullptr || kelvo::Screen::height() <= 0) return;
  // The root shows activeHeight design pixels from bottom to top, and as
  // many across as the screen's aspect gives.
  const float halfHeight = static_cast<float>(root->activeHeight()) / 2.0f;
  const float halfWidth =
      halfHeight * static_cast<float>(kelvo::Screen::width()) / static_cast<float>(kelvo::Screen::height());
  // The pivot offset runs from (0, 0) bottom-left to (1, 1) top-right.
  const kelvo::Vector2 where = kelvo::gui::UIWidget::PivotOffsetOf(corner);
  const float sideX = where.x * 2.0f - 1.0f, sideY = where.y * 2.0f - 1.0f;  // -1, 0 or 1
  // For 1080 design pixels on a 2400 x 1080 screen the half sizes are 1200 and 540; BottomRight
  // with offset (20, 10) then gives (1180, -530). On an axis where the side is 0 the offset has no
  // effect.
  const kelvo::Vector3 local(sideX * (halfWidth - offset.x), sideY * (halfHeight - offset.y), 0.0f);
  const kelvo::Vector3 world = root->transform()->TransformPoint(local);
  // Only x and y are replaced; the object keeps its own world z.
  kelvo::Vector3 placed = transform()->position();
  placed.x = world.x;
  placed.y = world.y;
  transform()->setPosition(placed);
}

void ScreenCornerAnchor::ReadFields(const kelvo::Fields& fields) {
  std::string name;
  if (fields.Read("corner", name)) {
    bool known = false;
    for (const auto& [text, pivot] : kCorners) {
      if (name == text) {
        corner = pivot;
        known = true;
      }
    }
    if (!known) kelvo::Log::Warning("ScreenCornerAnchor: unknown corner \"" + name + "\"; BottomRight is used");
  }
  std::vector<float> pair;
  if (fields.Read("offset", pair)) {
    if (pair.size() == 2) {
      offset = {pair[0], pair[1]};
    } else {
      kelvo::Log::Warning("ScreenCornerAnchor: offset wants [x, y]");
    }
  }
}
