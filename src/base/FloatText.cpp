/*
 * Formats doubles through std::to_chars, with not-a-number and the infinities spelled out before
 * any digits are produced.
 */
#include "base/FloatText.h"

#include <charconv>
#include <cmath>

namespace {

std::string ToChars(double value, std::chars_format format, int precision) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
  // Fixed notation can outgrow the buffer: 1e70 needs 71 integer digits, so it comes back as "0".
  if (result.ec != std::errc()) return "0";
  return std::string(buffer, result.ptr);
}

}  // namespace

std::string FloatText(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  return ToChars(value, std::chars_format::general, 7);
}

std::string FixedText(double value, int decimals) {
  if (!std::isfinite(value)) return FloatText(value);
  return ToChars(value, std::chars_format::fixed, decimals);
}
