#pragma once
// Amount texts of a fixed width: whole numbers with thousands separators,
// or cut down to K, M, B, T or Q so the text takes at most about `numLen`
// digits. Locale-independent; values compared and divided in single
// precision.

#include <string>

struct SlotsUtil {
  // Below 1000 (negatives included), outside every range of numLen's row or
  // for numLen above 10: the number's general text form. Else the whole
  // number ("5,000") or the floor of the value over the suffix's power of
  // ten with its letter ("12K", "2M").
  static std::string GetStaticLengthCureency(float val, int numLen);
  // "1234567" → "1,234,567" (a leading minus kept).
  static std::string GroupThousands(long long whole);
};
