#include "slots/SlotsUtil.h"

#include <array>
#include <cmath>

#include "base/FloatText.h"

namespace {

// One row of the width table: the upper bound of the full-number column
// (0: none) and the lower bounds of K, M, B, T, Q plus the upper bound of Q,
// as powers of ten.
struct WidthRow {
  int fullUpper;
  std::array<int, 6> suffixBounds;
};

constexpr WidthRow kRows[] = {
    {0, {3, 6, 9, 12, 15, 18}},    // numLen 2 or less
    {4, {4, 7, 9, 12, 15, 18}},    // 3–4
    {5, {5, 8, 11, 14, 17, 20}},   // 5–6
    {6, {6, 10, 13, 16, 19, 22}},  // 7–8
    {8, {8, 12, 15, 18, 21, 24}},  // 9–10
};
constexpr char kSuffixes[] = {'K', 'M', 'B', 'T', 'Q'};
constexpr int kSuffixPowers[] = {3, 6, 9, 12, 15};

float PowerOfTen(int power) { return static_cast<float>(std::pow(10.0, power)); }

const WidthRow* RowOf(int numLen) {
  if (numLen <= 2) return &kRows[0];
  if (numLen <= 4) return &kRows[1];
  if (numLen <= 6) return &kRows[2];
  if (numLen <= 8) return &kRows[3];
  if (numLen <= 10) return &kRows[4];
  return nullptr;
}

}  // namespace

std::string SlotsUtil::GroupThousands(long long whole) {
  const bool negative = whole < 0;
  std::string digits = std::to_string(negative ? -whole : whole);
  std::string grouped;
  grouped.reserve(digits.size() + digits.size() / 3 + 1);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped.push_back(',');
    grouped.push_back(digits[i]);
  }
  return negative ? "-" + grouped : grouped;
}

std::string SlotsUtil::GetStaticLengthCureency(float val, int numLen) {
  const std::string general = FloatText(val);
  if (!(val >= 1000.0f)) return general;  // below 1000, negatives and NaN
  const WidthRow* row = RowOf(numLen);
  if (row == nullptr) return general;
  if (row->fullUpper > 0 && val < PowerOfTen(row->fullUpper)) {
    return GroupThousands(static_cast<long long>(std::round(val)));
  }
  for (std::size_t column = 0; column < 5; ++column) {
    const float lower = PowerOfTen(row->suffixBounds[column]);
    const float upper = PowerOfTen(row->suffixBounds[column + 1]);
    if (val >= lower && val < upper) {
      const float scaled = std::floor(val / PowerOfTen(kSuffixPowers[column]));
      return GroupThousands(static_cast<long long>(scaled)) + kSuffixes[column];
    }
  }
  return general;
}
