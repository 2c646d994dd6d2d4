#include "PlayerOptions.h"

#include <charconv>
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

}  // namespace

std::string ShellUsage() {
  return "usage: shell [--package DIR] [--data DIR] [--cache DIR] [--settings FILE] [--headless]\n"
         "             [--frames N] [--fixed-dt SECONDS] [--run-scripts]\n"
         "             [--host-scenario FILE] [--record-net FILE | --replay-net FILE]\n";
}

std::optional<ShellOptions> ParseShellOptions(const std::vector<std::string>& args, std::string& error) {
  ShellOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    if (name == "--headless") {
      options.headless = true;
      continue;
    }
    if (name == "--run-scripts") {
      options.runScripts = true;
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
    } else if (name == "--host-scenario") {
      options.hostScenario = value;
    } else if (name == "--record-net") {
      options.recordNet = value;
    } else if (name == "--replay-net") {
      options.replayNet = value;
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
    } else {
      error = "unknown option " + name;
      return std::nullopt;
    }
  }
  if (!options.recordNet.empty() && !options.replayNet.empty()) {
    error = "--record-net and --replay-net cannot be used together";
    return std::nullopt;
  }
  return options;
}
