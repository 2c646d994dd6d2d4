/*
 * Parses a JSON text into a map from bundle name to digest and direct dependencies, then answers
 * queries from that map. Parsing is all or nothing: one malformed record gives null and a reason.
 * Lookups treat an unknown bundle as one with empty data, and the full dependency list is worked
 * out anew on each call.
 */
#include "engine/bundle/asset_bundle_manifest.h"

#include <deque>
#include <set>

#include <nlohmann/json.hpp>

namespace kelvo {

std::shared_ptr<AssetBundleManifest> AssetBundleManifest::Parse(std::string_view text, std::string* error) {
  auto fail = [&](std::string reason) -> std::shared_ptr<AssetBundleManifest> {
    if (error != nullptr) *error = std::move(reason);
    return nullptr;
  };
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  auto bundles = doc.is_object() ? doc.find("bundles") : doc.end();
  if (doc.is_discarded() || !doc.is_object() || bundles == doc.end() || !bundles->is_object()) {
    return fail("a manifest is {\"bundles\": {name: {\"hash\", \"dependencies\"}}}");
  }
  auto manifest = std::make_shared<AssetBundleManifest>();
  for (auto it = bundles->begin(); it != bundles->end(); ++it) {
    if (!it->is_object()) return fail("the record of \"" + it.key() + "\" is not an object");
    Record record;
    // A missing hash is accepted and stays empty; only a wrong type fails. An empty digest
    // therefore does not prove that the bundle is unknown.
    if (auto hash = it->find("hash"); hash != it->end()) {
      if (!hash->is_string()) return fail("the hash of \"" + it.key() + "\" is not a text");
      record.hash = hash->get<std::string>();
    }
    if (auto deps = it->find("dependencies"); deps != it->end()) {
      if (!deps->is_array()) return fail("the dependencies of \"" + it.key() + "\" are not an array");
      for (const nlohmann::json& dep : *deps) {
        // Only the form is checked. A dependency may name a bundle that has no record of its own.
        if (!dep.is_string() || dep.get<std::string>().empty()) {
          return fail("a dependency of \"" + it.key() + "\" is not a bundle name");
        }
        record.dependencies.push_back(dep.get<std::string>());
      }
    }
    manifest->bundles_.emplace(it.key(), std::move(record));
  }
  return manifest;
}

std::vector<std::string> AssetBundleManifest::GetAllAssetBundles() const {
  std::vector<std::string> names;
  for (const auto& [name, record] : bundles_) names.push_back(name);
  return names;
}

std::vector<std::string> AssetBundleManifest::GetDirectDependencies(std::string_view bundle) const {
  auto it = bundles_.find(bundle);
  return it == bundles_.end() ? std::vector<std::string>() : it->second.dependencies;
}

// Breadth-first walk. With A needing B and C, B needing D, and C needing D and A, asking for A
// gives B, C, D: the second D is already seen, and A was put in `seen` at the start.
std::vector<std::string> AssetBundleManifest::GetAllDependencies(std::string_view bundle) const {
  std::vector<std::string> out;
  std::set<std::string, std::less<>> seen{std::string(bundle)};
  std::deque<std::string> queue{std::string(bundle)};
  while (!queue.empty()) {
    // A copy, because pop_front destroys the queue's own string.
    const std::string current = queue.front();
    queue.pop_front();
    for (const std::string& dep : GetDirectDependencies(current)) {
      if (!seen.insert(dep).second) continue;
      out.push_back(dep);
      queue.push_back(dep);
    }
  }
  return out;
}

std::string AssetBundleManifest::GetAssetBundleHash(std::string_view bundle) const {
  auto it = bundles_.find(bundle);
  return it == bundles_.end() ? std::string() : it->second.hash;
}

}  // namespace kelvo
