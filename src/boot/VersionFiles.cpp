/*
 * Turns the boot's small JSON texts into lists and records and back. Parsing runs with exceptions
 * off, so broken JSON becomes a discarded value that fails the same shape test as JSON of the
 * wrong kind, and the reason goes out through the optional error text. The version record is a
 * vector of pairs searched from the front: lookups cost linear time, but the order of entries
 * survives a load and a save.
 */
#include "boot/VersionFiles.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "engine/fs/fs.h"
#include "engine/log/json_excerpt.h"

namespace {

// The result type has to be named at each call, since nothing in the arguments tells it. A null
// error pointer just drops the reason.
template <class T>
std::optional<T> Refuse(std::string* error, const std::string& why) {
  if (error) *error = why;
  return std::nullopt;
}

// A decimal 32-bit integer, blanks around it and a sign allowed.
std::optional<std::int32_t> ParseInt32(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
  // std::from_chars takes a minus sign but not a plus, so the plus is removed by hand.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::int32_t value = 0;
  const auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end pointer must reach the end of the text: "12a" stops at the "a" and is refused. A value
  // beyond 32 bits comes back as an error code.
  if (code != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::int32_t> WholeNumber32(const nlohmann::json& value) {
  if (value.is_string()) return ParseInt32(value.get<std::string>());
  if (value.is_number_integer()) {
    const auto number = value.get<long long>();
    if (number < INT32_MIN || number > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(number);
  }
  if (value.is_number_float()) {
    const double number = value.get<double>();
    // The range is tested before the cast because converting a double that long long cannot hold
    // is undefined. Writing the test as a negation also refuses NaN. 1.5 is cast to 1, differs
    // from it and is refused.
    if (!(number >= INT32_MIN && number <= INT32_MAX) ||
        number != static_cast<double>(static_cast<long long>(number))) {
      return std::nullopt;
    }
    return static_cast<std::int32_t>(number);
  }
  return std::nullopt;
}

FileVersionStruct::FileVersionStruct(std::string name, std::string md5, float size)
    : name(std::move(name)), md5(std::move(md5)) {
  // The longest finite float in this form needs 44 characters (sign, 39 digits, point, three
  // decimals), so the buffer is large enough. to_chars adds no terminating zero, hence the
  // assignment up to result.ptr.
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, size, std::chars_format::fixed, 3);
  this->size.assign(text, result.ptr);
}

float FileVersionStruct::SizeMB() const {
  float value = 0;
  // Reads the number at the start of the text; whatever follows it is not looked at, so "1.500"
  // and "1.500 MB" both give 1.5.
  const auto result = std::from_chars(size.data(), size.data() + size.size(), value);
  return result.ec == std::errc() ? value : 0.0f;
}

namespace VersionFiles {

std::optional<std::vector<FileVersionStruct>> ParseFileList(const std::string& text, std::string* error) {
  const nlohmann::json list = nlohmann::json::parse(text, nullptr, false);
  if (!list.is_array()) return Refuse<std::vector<FileVersionStruct>>(error, "a file list is not a JSON array");
  std::vector<FileVersionStruct> entries;
  // One bad entry refuses the whole list. Repeated names pass here; VersionRecord::FromLists is
  // where they are caught.
  for (const auto& item : list) {
    if (!item.is_object() || !item.contains("name") || !item["name"].is_string() || !item.contains("md5") ||
        !item["md5"].is_string()) {
      return Refuse<std::vector<FileVersionStruct>>(
          error, "a file list entry lacks a text \"name\" or \"md5\": " + kelvo::JsonExcerpt(item));
    }
    FileVersionStruct entry;
    entry.name = item["name"].get<std::string>();
    entry.md5 = item["md5"].get<std::string>();
    if (const auto size = item.find("size"); size != item.end()) {
      if (size->is_string()) {
        entry.size = size->get<std::string>();
      } else if (size->is_number()) {
        // A numeric size goes through the constructor to get the same form as a written one: 1.5
        // becomes "1.500". A null size counts as missing and leaves the text empty.
        entry.size = FileVersionStruct("", "", size->get<float>()).size;
      } else if (!size->is_null()) {
        return Refuse<std::vector<FileVersionStruct>>(
            error, "a file list size is neither text nor number: " + kelvo::JsonExcerpt(*size));
      }
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::string WriteFileList(const std::vector<FileVersionStruct>& list) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const auto& entry : list) {
    array.push_back({{"name", entry.name}, {"md5", entry.md5}, {"size", entry.size}});
  }
  return array.dump(1, '\t');
}

void VersionRecord::Set(const std::string& name, const std::string& md5) {
  // A known name keeps its place in the order and only its digest changes.
  for (auto& [key, value] : entries_) {
    if (key == name) {
      value = md5;
      return;
    }
  }
  entries_.emplace_back(name, md5);
}

bool VersionRecord::AddNew(const std::string& name, const std::string& md5) {
  // On a repeated name the digest already held stays as it is.
  if (Find(name)) return false;
  entries_.emplace_back(name, md5);
  return true;
}

const std::string* VersionRecord::Find(const std::string& name) const {
  for (const auto& [key, value] : entries_) {
    // The pointer leads into the vector, so adding or erasing an entry can invalidate it.
    if (key == name) return &value;
  }
  return nullptr;
}

bool VersionRecord::Erase(const std::string& name) {
  const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e.first == name; });
  if (found == entries_.end()) return false;
  entries_.erase(found);
  return true;
}

std::optional<VersionRecord> VersionRecord::Parse(const std::string& text, std::string* error) {
  VersionRecord record;
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return record;
  // The ordered JSON type keeps the members in file order; the plain one would sort them by name.
  const nlohmann::ordered_json object = nlohmann::ordered_json::parse(text, nullptr, false);
  if (!object.is_object()) return Refuse<VersionRecord>(error, "the version record is not a JSON object");
  for (const auto& [name, md5] : object.items()) {
    if (!md5.is_string()) return Refuse<VersionRecord>(error, "the version record's \"" + name + "\" is not text");
    record.entries_.emplace_back(name, md5.get<std::string>());
  }
  return record;
}

std::optional<VersionRecord> VersionRecord::Load(const std::filesystem::path& file, std::string* error) {
  std::error_code code;
  // A missing file is the normal state before the first save and gives an empty record, while a
  // file that exists but cannot be read gives nothing and a reason.
  if (!std::filesystem::exists(file, code)) return VersionRecord{};
  const auto text = kelvo::fs::ReadFile(file, error);
  if (!text) return std::nullopt;
  return Parse(*text, error);
}

std::string VersionRecord::ToJson() const {
  // Starting from an explicit object makes an empty record come out as "{}". A default value would
  // be written as "null", which Parse refuses.
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  for (const auto& [name, md5] : entries_) object[name] = md5;
  return object.dump();
}

bool VersionRecord::Save(const std::filesystem::path& file, std::string* error) const {
  return kelvo::fs::AtomicReplace(file, ToJson(), error);
}

std::optional<VersionRecord> VersionRecord::FromLists(const std::vector<FileVersionStruct>& lua,
                                                      const std::vector<FileVersionStruct>& bundles,
                                                      std::string* error) {
  VersionRecord record;
  for (const auto* list : {&lua, &bundles}) {
    for (const auto& entry : *list) {
      // Both lists share one set of names, so a Lua file and a bundle cannot carry the same name.
      if (!record.AddNew(entry.name, entry.md5)) {
        return Refuse<VersionRecord>(error, "\"" + entry.name + "\" is listed twice");
      }
    }
  }
  return record;
}

bool ParseAppTimeStamp(const std::string& text, std::optional<std::int32_t>& stamp, std::string* error) {
  auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  const nlohmann::json object = nlohmann::json::parse(text, nullptr, false);
  if (!object.is_object()) return fail("AppVersion.txt is not a JSON object");
  // Members other than the stamp are not read, whatever their type.
  stamp.reset();
  const auto found = object.find("timestamp");
  if (found == object.end()) return true;
  stamp = WholeNumber32(*found);
  if (!stamp) return fail("AppVersion.txt: the timestamp is not a 32-bit integer");
  return true;
}

std::string WriteAppVersion(std::int32_t stamp) {
  // The stamp is written as text, such as "123", which WholeNumber32 reads back.
  return nlohmann::ordered_json{{"timestamp", std::to_string(stamp)}}.dump(1, '\t');
}

std::optional<std::vector<std::string>> ParseZipInfo(const std::string& text, std::string* error) {
  const nlohmann::json array = nlohmann::json::parse(text, nullptr, false);
  if (!array.is_array()) return Refuse<std::vector<std::string>>(error, "ZipInfo.txt is not a JSON array");
  std::vector<std::string> paths;
  for (const auto& item : array) {
    // A single value that is not text refuses the whole list, so the caller never works from part
    // of it.
    if (!item.is_string()) return Refuse<std::vector<std::string>>(error, "ZipInfo.txt holds a value that is not text");
    paths.push_back(item.get<std::string>());
  }
  return paths;
}

std::string WriteZipInfo(const std::vector<std::string>& paths) { return nlohmann::json(paths).dump(1, '\t'); }

}  // namespace VersionFiles
