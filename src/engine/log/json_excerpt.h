#pragma once
// JsonExcerpt: what a message may show of a JSON value that came from
// outside (a server, a bundle, a template). Never the whole value: the
// serializer recurses, so a deeply nested value would overflow the stack,
// and a long one would flood the log. Numbers, booleans and null are shown
// as they are, texts as a quoted prefix of at most kJsonExcerptChars bytes,
// arrays and objects by their type and size.
//
// Header only: the callers already use nlohmann-json.

#include <cstddef>
#include <string>

namespace kelvo {

inline constexpr std::size_t kJsonExcerptChars = 64;

template <class Json>
std::string JsonExcerpt(const Json& value) {
  const auto counted = [](std::size_t n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
  };
  if (value.is_array()) return "an array of " + counted(value.size(), "element");
  if (value.is_object()) return "an object of " + counted(value.size(), "member");
  if (value.is_string()) {
    const auto& text = value.template get_ref<const typename Json::string_t&>();
    if (text.size() <= kJsonExcerptChars) return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
    return Json(text.substr(0, kJsonExcerptChars)).dump(-1, ' ', false, Json::error_handler_t::replace) + "...";
  }
  if (value.is_discarded()) return "no JSON value";
  return value.dump();  // null, a boolean or a number
}

}  // namespace kelvo
