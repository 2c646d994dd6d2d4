#pragma once
// Numbers written as text the same way everywhere, whatever the C locale says.

#include <string>

// General format with at most 7 significant digits: 12.5 -> "12.5", 3.0 -> "3",
// 0.1f -> "0.1", 1e7 -> "1e+07".
std::string FloatText(double value);

// Fixed format with exactly `decimals` decimals: FixedText(5, 2) -> "5.00".
std::string FixedText(double value, int decimals);
