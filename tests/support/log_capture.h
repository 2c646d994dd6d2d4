#pragma once
// Records the engine log lines written while it lives, for assertions.

#include <string>
#include <string_view>
#include <vector>

#include "engine/log/log.h"

namespace testing_support {

struct CapturedLine {
  kelvo::LogType type;
  std::string message;
};

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<CapturedLine>& lines() const { return lines_; }
  // Lines whose text contains `needle` (and, if given, have that type).
  int Count(std::string_view needle) const;
  int Count(kelvo::LogType type, std::string_view needle) const;
  bool Contains(std::string_view needle) const { return Count(needle) > 0; }
  bool Contains(kelvo::LogType type, std::string_view needle) const { return Count(type, needle) > 0; }
  // Index of the first line containing `needle`, or -1.
  int IndexOf(std::string_view needle) const;
  std::string Dump() const;  // every line, for failure messages
  void Clear() { lines_.clear(); }

 private:
  kelvo::Log::Token token_;
  std::vector<CapturedLine> lines_;
};

}  // namespace testing_support
