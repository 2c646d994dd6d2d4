/*
 * Keeps one JSON object of settings, starting from the compiled-in text, and answers typed lookups
 * from it. A lookup that finds no value of the wanted kind yields an empty string, the fallback or
 * nothing, so callers need no error handling. An override file is parsed and checked as a whole
 * before it is merged, so a refused file changes nothing. Values are read at call time, which
 * means an override reaches only the lookups made after it.
 */
#include "core/BuildSettings.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "base/Logger.h"
#include "core/BuildSettingsDefaults.h"

namespace {

// Parsed at the first call, so no start-up order matters. The reference is mutable because
// LoadOverride and ResetToDefaults change the object in place.
nlohmann::json& Current() {
  static nlohmann::json settings = nlohmann::json::parse(build_settings_defaults::kJson);
  return settings;
}

std::string StringMember(const nlohmann::json& object, std::string_view key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return "";
  return found->get<std::string>();
}

// Guards the lookups: a compiled-in 30000 replaced by "30000" in quotes would make Count return
// nothing. Keys the compiled-in JSON lacks are not compared, so they pass with any of the three
// kinds.
bool SameKind(const nlohmann::json& a, const nlohmann::json& b) {
  return (a.is_string() && b.is_string()) || (a.is_boolean() && b.is_boolean()) ||
         (a.is_number_integer() && b.is_number_integer());
}

const char* KindName(const nlohmann::json& value) {
  if (value.is_boolean()) return "boolean";
  if (value.is_number_integer()) return "whole number";
  return "string";
}

// Every value must be a string, a boolean or a whole number, of the same
// kind as the compiled-in value of that key, except "ThirdParty", an object
// of strings.
bool HasSettingsShape(const nlohmann::json& settings, std::string& why) {
  if (!settings.is_object()) {
    why = "not a JSON object";
    return false;
  }
  for (const auto& [key, value] : settings.items()) {
    if (key == "ThirdParty") {
      if (!value.is_object()) {
        why = "\"ThirdParty\" is not an object";
        return false;
      }
      for (const auto& [id, text] : value.items()) {
        if (!text.is_string()) {
          why = "\"ThirdParty." + id + "\" is not a string";
          return false;
        }
      }
    } else if (!value.is_string() && !value.is_boolean() && !value.is_number_integer()) {
      why = "\"" + key + "\" is not a string, a boolean or a whole number";
      return false;
    } else if (const auto known = Current().find(key); known != Current().end() && !SameKind(*known, value)) {
      why = "\"" + key + "\" must be a " + KindName(*known);
      return false;
    }
  }
  return true;
}

}  // namespace

std::string BuildSettings::Get(std::string_view key) { return StringMember(Current(), key); }

bool BuildSettings::Flag(std::string_view key, bool fallback) {
  const auto found = Current().find(key);
  if (found == Current().end() || !found->is_boolean()) return fallback;
  return found->get<bool>();
}

std::optional<long long> BuildSettings::Count(std::string_view key) {
  const auto found = Current().find(key);
  if (found == Current().end() || !found->is_number_integer()) return std::nullopt;
  return found->get<long long>();
}

bool BuildSettings::IsSet(std::string_view key) { return Current().contains(key); }

std::string BuildSettings::ThirdParty(std::string_view key) {
  const auto found = Current().find("ThirdParty");
  if (found == Current().end() || !found->is_object()) return "";
  return StringMember(*found, key);
}

bool BuildSettings::LoadOverride(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    Logger::Error("BuildSettings: cannot read " + file.string());
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions turned off, bad JSON comes back as a discarded value instead of a throw.
  const nlohmann::json settings = nlohmann::json::parse(text.str(), nullptr, false);
  std::string why;
  if (settings.is_discarded()) why = "not valid JSON";
  // A parse error already filled `why`, so the shape check is skipped and cannot overwrite that
  // reason.
  if (!why.empty() || !HasSettingsShape(settings, why)) {
    Logger::Error("BuildSettings: " + file.string() + ": " + why);
    return false;
  }
  // A merge patch joins nested objects key by key, so a file naming one "ThirdParty" id keeps the
  // others. A null would delete its key, but the shape check has refused nulls by now.
  Current().merge_patch(settings);
  return true;
}

void BuildSettings::ResetToDefaults() { Current() = nlohmann::json::parse(build_settings_defaults::kJson); }
