/*
 * Decides whether a script's path lies under one of the app's two folders and splits it into root
 * and remainder. TryPlace compares the normalised text first and then lets Confine judge the real
 * location, while Place adds only the log line. No state is kept; the roots are asked for on each
 * call.
 */
#include "base/ScriptPaths.h"

#include <array>

#include "engine/app/application.h"
#include "engine/fs/fs.h"
#include "engine/log/log.h"

namespace ScriptPaths {

namespace stdfs = std::filesystem;

std::optional<Placed> TryPlace(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return std::nullopt;
  const stdfs::path given = stdfs::path(path).lexically_normal();
  if (!given.is_absolute()) return std::nullopt;
  const std::array<std::string, 2> roots = {kelvo::Application::persistentDataFolder(),
                                            kelvo::Application::temporaryCacheFolder()};
  for (const std::string& rootText : roots) {
    if (rootText.empty()) continue;
    const stdfs::path root = stdfs::path(rootText).lexically_normal();
    stdfs::path relative = given.lexically_relative(root);
    // A shared name prefix is not enough: /data/app2/x against root /data/app gives ../app2/x, so
    // the next root is tried.
    if (relative.empty() || *relative.begin() == "..") continue;
    if (relative == ".") relative.clear();
    if (relative.empty()) return Placed{root, {}, root};
    auto confined = kelvo::fs::Confine(root, relative);
    if (confined) return Placed{root, relative, *confined};
  }
  return std::nullopt;
}

std::optional<Placed> Place(const std::string& path, std::string_view who) {
  auto placed = TryPlace(path);
  if (!placed) {
    kelvo::Log::Error(std::string(who) + ": refused path \"" + path.substr(0, 200) +
                      "\": it is not inside the app's data or cache folder");
  }
  return placed;
}

}  // namespace ScriptPaths
