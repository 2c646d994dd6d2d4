#pragma once
// Layers 0..31 by name and culling masks built from them. Built-in names:
// 0 "Default", 1 "TransparentFX", 2 "Ignore Raycast", 4 "Water", 5 "UI";
// projects name the rest with SetLayerName. Main thread.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace kelvo {

class LayerMask {
 public:
  static constexpr int kLayerCount = 32;
  static constexpr std::uint32_t kEverything = 0xFFFFFFFFu;

  // -1 for an unknown name.
  static int NameToLayer(std::string_view name);
  // Empty for an unnamed or out-of-range layer.
  static std::string LayerToName(int layer);
  // Names layer 8..31 (the built-in ones stay); false when out of range.
  static bool SetLayerName(int layer, std::string name);
  // Unknown names are left out.
  static std::uint32_t GetMask(std::initializer_list<std::string_view> names);
  static constexpr bool Contains(std::uint32_t mask, int layer) {
    return layer >= 0 && layer < kLayerCount && (mask & (1u << layer)) != 0;
  }
};

}  // namespace kelvo
