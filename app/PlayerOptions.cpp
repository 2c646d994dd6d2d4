#include "PlayerOptions.h"

#include <charconv>
#include <algorithm>
#include <cmath>

namespace {

bool ParseInt(const std::string& text, int& out) {
  const auto result = std::from_chars(text.data(), text.data() + text.size(), out);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

bool ParseSeconds(const std::string& text, double& out) {
  const auto result = std::from_chars(text.data(), text.data() + text.size(), out);
  return result.ec == std::errc() && result.ptr == text.data() + text.size() && std::isfinite(out) && out > 0;
}

bool ParseSize(const std::string& text, int& width, int& height) {
  const std::size_t x = text.find('x');
  if (x == std::string::npos) return false;
  return ParseInt(text.substr(0, x), width) && ParseInt(text.substr(x + 1), height) && width > 0 && height > 0 &&
         width <= 8192 && height <= 8192;
}

bool ParseFrameList(const std::string& text, std::vector<int>& out) {
  out.clear();
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    int frame = 0;
    if (!ParseInt(text.substr(start, comma - start), frame) || frame < 1) return false;
    out.push_back(frame);
    start = comma + 1;
  }
  return !out.empty();
}

}  // namespace

std::string ShellUsage() {
  return "usage: shell [--package DIR] [--data DIR] [--cache DIR] [--settings FILE] [--headless]\n"
         "             [--frames N] [--fixed-dt SECONDS] [--window WxH]\n"
         "             [--snapshot DIR [--snapshot-frames N,N,...]]\n";
}

std::optional<ShellOptions> ParseShellOptions(const std::vector<std::string>& args, std::string& error) {
  ShellOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    if (name == "--headless") {
      options.headless = true;
      continue;
    }
    if (i + 1 >= args.size()) {
      error = name.rfind("--", 0) == 0 ? name + " needs a value" : "unknown argument " + name;
      return std::nullopt;
    }
    const std::string& value = args[++i];
    if (name == "--package") {
      options.packageDir = value;
    } else if (name == "--data") {
      options.dataDir = value;
    } else if (name == "--cache") {
      options.cacheDir = value;
    } else if (name == "--settings") {
      options.settingsFile = value;
    } else if (name == "--frames") {
      if (!ParseInt(value, options.frames) || options.frames < 0) {
        error = "--frames needs a whole number of at least 0, not " + value;
        return std::nullopt;
      }
    } else if (name == "--fixed-dt") {
      if (!ParseSeconds(value, options.fixedDt)) {
        error = "--fixed-dt needs a positive number of seconds, not " + value;
        return std::nullopt;
      }
    } else if (name == "--window") {
      if (!ParseSize(value, options.windowWidth, options.windowHeight)) {
        error = "--window needs WIDTHxHEIGHT (each 1..8192), not " + value;
        return std::nullopt;
      }
    } else if (name == "--snapshot") {
      options.snapshotDir = value;
    } else if (name == "--snapshot-frames") {
      if (!ParseFrameList(value, options.snapshotFrames)) {
        error = "--snapshot-frames needs frame numbers of at least 1 separated by commas, not " + value;
        return std::nullopt;
      }
    } else {
      error = "unknown option " + name;
      return std::nullopt;
    }
  }
  return options;
}
