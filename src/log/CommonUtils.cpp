#include "log/CommonUtils.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <vector>

#include "base/FloatText.h"
#include "engine/app/application.h"
#include "engine/digest/digest.h"
#include "engine/fs/fs.h"
#include "engine/log/log.h"

namespace {

using Json = nlohmann::ordered_json;

// An empty string means "not set". The static is built on first use, so the order in which other
// files initialise their statics does not matter.
std::string& ConfiguredRoot() {
  static std::string root;
  return root;
}

// The file's place inside the data folder, or nothing (with an error log
// line) when the name would lead outside it.
std::optional<std::filesystem::path> FilePath(const std::string& fileName) {
  const std::string root = CommonUtils::FileRootPath();
  auto path = kelvo::fs::Confine(root, fileName);
  if (!path) kelvo::Log::Error("CommonUtils: refused file name \"" + fileName + "\" outside \"" + root + "\"");
  return path;
}

void WriteWhole(const std::filesystem::path& path, const std::string& content) {
  std::string error;
  // The folder has to exist before the replacement can land in it. The "||" stops at the first
  // failure, so the error text belongs to the step that failed.
  if (!kelvo::fs::EnsureDirectory(path.parent_path(), &error) || !kelvo::fs::AtomicReplace(path, content, &error)) {
    kelvo::Log::Error("CommonUtils: " + error);
    throw std::runtime_error("CommonUtils: " + error);
  }
}

// Strings are taken without quotes, which dump() would add. The number 5 becomes "5", true becomes
// "true" and null becomes an empty text; arrays and objects raise.
std::string ValueText(const Json& value, const std::string& fileName) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return {};
  if (value.is_primitive()) return value.dump();
  throw std::runtime_error("CommonUtils: \"" + fileName + "\" holds a value that is not a string");
}

// An object, checked; blank text counts as an empty object.
Json ParseObject(const std::string& text, const std::string& fileName) {
  // ReadOrCreate leaves new files empty, and Json::parse would throw on such text.
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return Json::object();
  Json document = Json::parse(text);
  if (!document.is_object()) throw std::runtime_error("CommonUtils: \"" + fileName + "\" is not a JSON object");
  return document;
}

// Even a read leaves a file behind: a missing one is created empty, so a getter can raise when its
// folder or file cannot be written.
std::string ReadOrCreate(const std::filesystem::path& path) {
  std::error_code code;
  if (!std::filesystem::exists(path, code)) {
    WriteWhole(path, "");
    return {};
  }
  std::string error;
  auto content = kelvo::fs::ReadFile(path, &error);
  if (!content) {
    kelvo::Log::Error("CommonUtils: " + error);
    throw std::runtime_error("CommonUtils: " + error);
  }
  return *content;
}

// Every value is text afterwards, so GetByFile can use get<std::string>() without a type error.
// One nested value makes the whole file fail, whichever key was asked for. A later save also keeps
// the converted form: a stored 5 is written back as "5".
Json ReadKeyFile(const std::filesystem::path& path, const std::string& fileName) {
  Json document = ParseObject(ReadOrCreate(path), fileName);
  for (auto& [key, value] : document.items()) value = ValueText(value, fileName);
  return document;
}

// Player files have two levels, such as {"7":{"name":"Ann"}}: the id leads to an object whose
// values are flattened as in a key file.
Json ReadPlayerFile(const std::filesystem::path& path, const std::string& fileName) {
  Json document = ParseObject(ReadOrCreate(path), fileName);
  for (auto& [id, entries] : document.items()) {
    if (!entries.is_object()) {
      throw std::runtime_error("CommonUtils: \"" + fileName + "\" entry \"" + id + "\" is not an object");
    }
    for (auto& [key, value] : entries.items()) value = ValueText(value, fileName);
  }
  return document;
}

void WriteJson(const std::filesystem::path& path, const Json& document) {
  // Compact output with non-ASCII characters kept as UTF-8. Bytes that are not valid UTF-8 become
  // the replacement character; the default handler would throw on them.
  WriteWhole(path, document.dump(-1, ' ', false, Json::error_handler_t::replace));
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Blanks are trimmed at both ends, one "+" is skipped and the rest must be a number to its last
// character: " +7 " gives 7.
int ParseVersionPart(const std::string& part) {
  std::size_t begin = 0;
  std::size_t end = part.size();
  while (begin < end && IsBlank(part[begin])) ++begin;
  while (end > begin && IsBlank(part[end - 1])) --end;
  const bool plus = begin < end && part[begin] == '+';  // from_chars takes "-" but not "+"
  if (plus) ++begin;
  int value = 0;
  const char* first = part.data() + begin;
  const char* last = part.data() + end;
  const auto [stop, error] = std::from_chars(first, last, value);
  // Once "+" is skipped, from_chars would accept the "-5" left of "+-5", so a second sign is
  // refused here.
  const bool secondSign = plus && first < last && (*first == '-' || *first == '+');
  // An empty range covers "", blanks and a lone "+". The error code catches overflow such as
  // 2147483648, and the stop position catches trailing text such as "3a".
  if (begin == end || secondSign || error != std::errc() || stop != last) {
    throw std::invalid_argument("CompareVersion: \"" + part + "\" is not a 32-bit integer");
  }
  return value;
}

// There is one part more than there are dots, so the result is never empty; "1.2." gives "1", "2"
// and "", and ParseVersionPart refuses that last one.
std::vector<std::string> SplitAtDots(const std::string& version) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = version.find('.', start);
    parts.push_back(version.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    // This must return before start moves on: npos + 1 wraps to 0 and the search would begin
    // again.
    if (dot == std::string::npos) return parts;
    start = dot + 1;
  }
}

// The text as an ASCII encoder sees it: each character outside ASCII (one
// UTF-16 unit, two for characters beyond the basic plane) becomes "?".
std::string AsciiBytes(const std::string& input) {
  std::string out;
  for (std::size_t i = 0; i < input.size();) {
    const auto byte = static_cast<unsigned char>(input[i]);
    std::size_t length = 1;
    if (byte < 0x80) {
      out.push_back(static_cast<char>(byte));
    } else {
      if ((byte & 0xE0) == 0xC0) length = 2;
      if ((byte & 0xF0) == 0xE0) length = 3;
      if ((byte & 0xF8) == 0xF0) length = 4;
      for (std::size_t k = 1; k < length; ++k) {
        // The bounds test comes first so that a sequence cut off by the end of the text is not
        // read past it.
        if (i + k >= input.size() || (static_cast<unsigned char>(input[i + k]) & 0xC0) != 0x80) {
          length = 1;  // a broken sequence: one "?" for the lone byte
          break;
        }
      }
      out += length == 4 ? "??" : "?";
    }
    i += length;
  }
  return out;
}

}  // namespace

std::string CommonUtils::FileRootPath() {
  std::string root = ConfiguredRoot();
  if (root.empty()) root = kelvo::Application::persistentDataFolder() + "/luaframework/";
  if (root.back() != '/') root.push_back('/');
  return root;
}

// Later calls use the new folder; existing files are not moved. An empty path brings the default
// back.
void CommonUtils::SetFileRootPath(std::string path) { ConfiguredRoot() = std::move(path); }

std::string CommonUtils::GetFileContent(const std::string& fileName) {
  const auto path = FilePath(fileName);
  return path ? ReadOrCreate(*path) : std::string();
}

void CommonUtils::SaveFileContent(const std::string& fileName, const std::string& content) {
  if (const auto path = FilePath(fileName)) WriteWhole(*path, content);
}

void CommonUtils::SaveToFile(const std::string& fileName, const std::string& key, const std::string& val) {
  const auto path = FilePath(fileName);
  if (!path) return;
  Json document = ReadKeyFile(*path, fileName);
  document[key] = val;
  WriteJson(*path, document);
}

// Unlike SaveToFile, this does not read the old file: its other keys are dropped, and text that is
// not valid JSON is simply replaced.
void CommonUtils::SaveKeyFile(const std::string& fileName, const std::string& key, const std::string& val) {
  const auto path = FilePath(fileName);
  if (!path) return;
  Json document = Json::object();
  document[key] = val;
  WriteJson(*path, document);
}

// The default is for an absent key or a refused name. A key stored as null counts as present and
// gives an empty text.
std::string CommonUtils::GetByFile(const std::string& fileName, const std::string& key, const std::string& delVal) {
  const auto path = FilePath(fileName);
  if (!path) return delVal;
  const Json document = ReadKeyFile(*path, fileName);
  const auto found = document.find(key);
  return found == document.end() ? delVal : found->get<std::string>();
}

// Erasing an absent key changes nothing, but the file is still rewritten.
void CommonUtils::DelByFile(const std::string& fileName, const std::string& key) {
  const auto path = FilePath(fileName);
  if (!path) return;
  Json document = ReadKeyFile(*path, fileName);
  document.erase(key);
  WriteJson(*path, document);
}

std::string CommonUtils::GetPlayerInfo(const std::string& fileName, const std::string& id, const std::string& key,
                                       const std::string& delVal) {
  const auto path = FilePath(fileName);
  if (!path) return delVal;
  const Json document = ReadPlayerFile(*path, fileName);
  const auto entries = document.find(id);
  if (entries == document.end()) return delVal;
  const auto found = entries->find(key);
  return found == entries->end() ? delVal : found->get<std::string>();
}

void CommonUtils::SavePlayerInfo(const std::string& fileName, const std::string& id, const std::string& key,
                                 const std::string& value) {
  const auto path = FilePath(fileName);
  if (!path) return;
  Json document = ReadPlayerFile(*path, fileName);
  if (!document.contains(id)) document[id] = Json::object();
  document[id][key] = value;
  WriteJson(*path, document);
}

// The first differing part decides: "1.10" beats "1.9" because 10 > 9, and "1.2" equals "1.2.0".
// Later parts are then not parsed, so "2.x" against "1.0" gives 1 without raising.
int CommonUtils::CompareVersion(const std::string& versionA, const std::string& versionB) {
  const auto partsA = SplitAtDots(versionA);
  const auto partsB = SplitAtDots(versionB);
  const std::size_t count = std::max(partsA.size(), partsB.size());
  for (std::size_t i = 0; i < count; ++i) {
    const int a = ParseVersionPart(i < partsA.size() ? partsA[i] : "0");
    const int b = ParseVersionPart(i < partsB.size() ? partsB[i] : "0");
    if (a != b) return a > b ? 1 : -1;
  }
  return 0;
}

std::string CommonUtils::CreateMD5Hash(const std::string& input) {
  return kelvo::digest::Md5Hex(AsciiBytes(input), kelvo::digest::HexCase::Upper);
}

std::string CommonUtils::TransformNetSpeedStr(float distance, float time) {
  // Written as a negated ">" so that a NaN time is caught too.
  if (!(time > 0.0f)) return "0B/s";
  const float speed = distance / time;
  if (!std::isfinite(speed)) return "0B/s";
  // Single precision throughout: 4.6 MB in 2 s is 2.3 MB/s, not 2.2.
  if (speed > 1.0f) {
    // Digits are cut, not rounded: 2.38 becomes 23 tenths and shows as 2.3.
    const float tenths = std::trunc(speed * 10.0f);
    return FloatText(tenths / 10.0f) + "MB/s";
  }
  // A speed of exactly 1 lands here and gives 1024 KB. Just above the 0.001 limit the product is
  // about 1.02, so this branch does not show 0.
  if (speed > 0.001f) return FloatText(std::trunc(speed * 1024.0f)) + "KB/s";
  return FloatText(std::trunc(speed * 1024.0f * 1024.0f)) + "B/s";
}

std::string CommonUtils::EscapeURL(const std::string& url) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '_' || c == '.' || c == '~';
    if (unreserved) {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0x0F]);
    }
  }
  return out;
}

bool CommonUtils::IsWifiConnect() {
  return kelvo::Application::internetReachability() == kelvo::NetworkReachability::ReachableViaLocalAreaNetwork;
}
