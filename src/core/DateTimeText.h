#pragma once
// The local date and time as boot failure reports write it: "2026-12-22 20:41:07".

#include <ctime>
#include <string>

inline std::string LocalDateTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return std::string(text, length);
}
