#pragma once
// One description of an enumeration: its names and values in order. The
// template readers (Fields::ReadEnum), the script binding's enumeration
// tables and its setters' checks all use the same one, so a value is named
// in one place:
//
//   enum class Effect { None, Shadow };
//   static constexpr auto kEffectNames = kelvo::DescribeEnum<Effect>({{"None", Effect::None},
//                                                                     {"Shadow", Effect::Shadow}});

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace kelvo {

template <class E>
struct EnumName {
  const char* name;
  E value;
};

template <class E, std::size_t N>
struct EnumNames {
  std::array<EnumName<E>, N> entries;

  constexpr std::optional<E> FromName(std::string_view name) const {
    for (const auto& entry : entries) {
      if (name == entry.name) return entry.value;
    }
    return std::nullopt;
  }
  // The enumerator whose underlying value is `number`, if there is one.
  constexpr std::optional<E> FromNumber(long long number) const {
    for (const auto& entry : entries) {
      if (static_cast<long long>(static_cast<std::underlying_type_t<E>>(entry.value)) == number) return entry.value;
    }
    return std::nullopt;
  }
  constexpr const char* NameOf(E value) const {
    for (const auto& entry : entries) {
      if (entry.value == value) return entry.name;
    }
    return "";
  }
  // "A, B or C", for messages that list the accepted names.
  std::string NameList() const {
    std::string list;
    for (std::size_t i = 0; i < N; ++i) {
      if (i > 0) list += i + 1 == N ? " or " : ", ";
      list += entries[i].name;
    }
    return list;
  }
};

template <class E, std::size_t N>
constexpr EnumNames<E, N> DescribeEnum(const EnumName<E> (&entries)[N]) {
  EnumNames<E, N> names{};
  for (std::size_t i = 0; i < N; ++i) names.entries[i] = entries[i];
  return names;
}

}  // namespace kelvo
