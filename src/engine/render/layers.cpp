/*
 * Keeps one table of 32 layer names, built on first use and shared by all lookups.
 */
#include "engine/render/layers.h"

#include <array>

namespace kelvo {
namespace {

std::array<std::string, LayerMask::kLayerCount>& Names() {
  static std::array<std::string, LayerMask::kLayerCount> names = [] {
    std::array<std::string, LayerMask::kLayerCount> built{};
    built[0] = "Default";
    built[1] = "TransparentFX";
    built[2] = "Ignore Raycast";
    built[4] = "Water";
    built[5] = "UI";
    return built;
  }();
  return names;
}

constexpr int kFirstUserLayer = 8;

}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
  // Unnamed slots hold empty strings, so without this an empty name would match layer 3.
  if (name.empty()) return -1;
  const auto& names = Names();
  // When two layers share a name, the lower index is found.
  for (int i = 0; i < kLayerCount; ++i) {
    if (names[i] == name) return i;
  }
  return -1;
}

std::string LayerMask::LayerToName(int layer) {
  if (layer < 0 || layer >= kLayerCount) return {};
  return Names()[layer];
}

bool LayerMask::SetLayerName(int layer, std::string name) {
  if (layer < kFirstUserLayer || layer >= kLayerCount) return false;
  Names()[layer] = std::move(name);
  return true;
}

std::uint32_t LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  std::uint32_t mask = 0;
  for (std::string_view name : names) {
    const int layer = NameToLayer(name);
    // Skipping -1 also avoids a shift by a negative count. "Default" and "Water" give 1 | 16 = 17.
    if (layer >= 0) mask |= 1u << layer;
  }
  return mask;
}

}  // namespace kelvo
