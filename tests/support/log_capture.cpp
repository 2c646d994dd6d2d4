#include "support/log_capture.h"

namespace testing_support {

LogCapture::LogCapture() {
  kelvo::Log::SetMainThread();   // the capturing thread is the one listeners run on
  kelvo::Log::DeliverPending();  // earlier lines belong to someone else
  token_ = kelvo::Log::AddListener([this](const std::string& message, const std::string&, kelvo::LogType type) {
    lines_.push_back({type, message});
  });
}

// The listener holds a pointer to this object, so it must go before the object does.
LogCapture::~LogCapture() { kelvo::Log::RemoveListener(token_); }

int LogCapture::Count(std::string_view needle) const {
  int n = 0;
  // Adds 0 or 1 per line: a line holding the needle twice counts once, and an empty needle matches
  // every line.
  for (const auto& line : lines_) n += line.message.find(needle) != std::string::npos;
  return n;
}

int LogCapture::Count(kelvo::LogType type, std::string_view needle) const {
  int n = 0;
  for (const auto& line : lines_) n += line.type == type && line.message.find(needle) != std::string::npos;
  return n;
}

int LogCapture::IndexOf(std::string_view needle) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].message.find(needle) != std::string::npos) return static_cast<int>(i);
  }
  return -1;
}

std::string LogCapture::Dump() const {
  std::string out;
  for (const auto& line : lines_) {
    out += kelvo::LogTypeName(line.type);
    out += ": ";
    out += line.message;
    out += '\n';
  }
  return out;
}

}  // namespace testing_support
