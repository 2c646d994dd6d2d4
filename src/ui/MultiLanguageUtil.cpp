/*
 * Finds the player's language and puts translated texts into UI objects and program messages.
 * Settings, files and the device language are reached through replaceable functions in one shared
 * State, which also caches the parsed tables by language. Label texts come from a sectioned file,
 * one section per prefab, and RelabelResolved matches them to labels by their path below the
 * instance; program texts come from a flat key table in the language folder. Tables that fail to
 * load are cached as empty ones, so callers get missing texts, not errors, until the cache is
 * cleared or bypassed.
 */
#include "ui/MultiLanguageUtil.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "base/Logger.h"
#include "engine/app/application.h"
#include "engine/assets/resources.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/fs/fs.h"
#include "engine/log/log.h"
#include "engine/prefs/prefs.h"
#include "toolkit/UILabel.h"
#include "toolkit/UISprite.h"

namespace stdfs = std::filesystem;

namespace {

constexpr const char* kSectionHead = "-------- Prefab:";

// Everything the static methods share. ClearCache empties the last three members and keeps the
// sources; Reset puts the whole State back to its defaults.
struct State {
  MultiLanguageUtil::Sources sources = MultiLanguageUtil::DefaultSources();
  std::vector<std::string> supportLanguage;
  std::map<std::string, std::shared_ptr<const VantorLabelLanguageData>> labelLanguageDataMap;
  std::map<std::string, std::map<std::string, std::string>> csLocalizableMap;
};

State& state() {
  // Made at first use, so the default sources are in place before any caller reads them. Later
  // changes to it are not locked.
  static State instance;
  return instance;
}

std::string Upper(std::string text) {
  // The cast to unsigned char is needed: toupper is undefined for negative values, which bytes of
  // UTF-8 text can be where char is signed.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  // The search goes on after the inserted text, so a replacement that contains `from` is not
  // replaced again. `from` must not be empty, or the loop would not end.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

std::vector<std::string> SplitAt(const std::string& text, const std::string& separator) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (std::size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
    pieces.push_back(text.substr(start, at - start));
    start = at + separator.size();
  }
  // The rest after the last separator is a piece too, so the result has at least one: "a,,b" gives
  // "a", "" and "b", and an empty text gives one empty piece.
  pieces.push_back(text.substr(start));
  return pieces;
}

// Writes one to three bytes, enough for the codes passed in here, which come from at most four hex
// digits. For 0xE9 the two-byte branch gives 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
void AppendUtf8(std::string& out, unsigned code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// Reads `digits` hex digits at `at`; nothing when they are not all there.
std::optional<unsigned> Hex(const std::string& text, std::size_t at, std::size_t digits) {
  if (at + digits > text.size()) return std::nullopt;
  unsigned value = 0;
  for (std::size_t i = at; i < at + digits; ++i) {
    const char c = text[i];
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    // Each digit shifts the value by 16: for "e9" it is 14, then 14 * 16 + 9 = 233.
    value = value * 16 +
            static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10);
  }
  return value;
}

// The usual backslash escapes; an unknown escape gives the character itself.
std::string Unescape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash at the very end has nothing to escape and stays in the text.
    if (text[i] != '\\' || i + 1 == text.size()) {
      out.push_back(text[i]);
      continue;
    }
    const char c = text[++i];
    switch (c) {
      case 'n':
        out.push_back('\n');
        break;
      case 't':
        out.push_back('\t');
        break;
      case 'r':
        out.push_back('\r');
        break;
      case 'f':
        out.push_back('\f');
        break;
      case 'v':
        out.push_back('\v');
        break;
      case 'a':
        out.push_back('\a');
        break;
      case 'b':
        out.push_back('\b');
        break;
      case 'e':
        out.push_back('\x1b');
        break;
      case 'u':
        if (const auto code = Hex(text, i + 1, 4)) {
          AppendUtf8(out, *code);
          // i stands on the 'u'; adding 4 leaves it on the last digit and the loop's own step
          // moves past it. When the four digits are not all there, only the letter is written and
          // what follows is read as plain text.
          i += 4;
        } else {
          out.push_back('u');
        }
        break;
      case 'x':
        if (const auto code = Hex(text, i + 1, 2)) {
          // The two digits are a character code, not a raw byte, so \xe9 comes out as the two
          // UTF-8 bytes of U+00E9.
          AppendUtf8(out, *code);
          i += 2;
        } else {
          out.push_back('x');
        }
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// A file of the language folder named by a code from settings or scripts:
// nothing when the name would leave the folder.
std::optional<stdfs::path> LanguageFile(const std::string& name) {
  return kelvo::fs::Confine(state().sources.languageFolder(), name);
}

std::string DefaultDeviceLanguage() {
  // The locale's language: LC_ALL, then LC_MESSAGES, then LANG ("pt_BR.UTF-8" -> "pt").
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    std::string code(value);
    // Cut at the first of the three marks, so "C.UTF-8" becomes "C" and counts as English below. A
    // variable that is set but empty was passed over, and the next one is tried.
    code = code.substr(0, code.find_first_of("_.@"));
    if (code == "C" || code == "POSIX") return "en";
    return Lower(code);
  }
  return "en";
}

// The built-in text resource "Language/<name>" (a ".txt" file).
std::optional<std::string> DefaultLabelText(const std::string& assetName) {
  const auto file = kelvo::Resources::Resolve("Language/" + assetName, ".txt");
  if (!file) return std::nullopt;
  return kelvo::fs::ReadFile(*file);
}

// `error` must point to a string, since it is read and written without a check; SupportList passes
// an empty one.
std::optional<std::vector<std::string>> ReadSupportMember(const std::string& appKey, std::string* error) {
  const auto file = LanguageFile("SupportLanguage.txt");
  const auto text = file ? kelvo::fs::ReadFile(*file, error) : std::nullopt;
  if (!text) {
    // Keeps the reason ReadFile may have given and fills in a general one only when there is none.
    if (error->empty()) *error = "SupportLanguage.txt is not in the language folder";
    return std::nullopt;
  }
  // With exceptions switched off, broken JSON gives a discarded value, which the object check
  // below turns away.
  const nlohmann::json object = nlohmann::json::parse(*text, nullptr, false);
  if (!object.is_object()) {
    *error = "SupportLanguage.txt is not a JSON object";
    return std::nullopt;
  }
  // "common" stands in only when the app has no member of its own. An app member that is not text
  // is an error and does not fall back.
  const std::string member = !appKey.empty() && object.contains(appKey) ? appKey : "common";
  const auto found = object.find(member);
  if (found == object.end() || !found->is_string()) {
    *error = "SupportLanguage.txt has no text member \"" + member + "\"";
    return std::nullopt;
  }
  // Codes are cut at commas and not trimmed: "en, id" gives "en" and " id".
  return SplitAt(found->get<std::string>(), ",");
}

std::vector<std::string> SupportList(const std::string& appKey) {
  std::string error;
  auto codes = ReadSupportMember(appKey, &error);
  if (!codes) {
    Logger::Warning("MultiLanguageUtil: " + error);
    return {};
  }
  return *codes;
}

}  // namespace

// ---------------------------------------------------------------- label file

std::optional<std::pair<std::string, std::string>> VantorLabelLanguageData::MatchLine(const std::string& line) {
  const std::size_t lastQuote = line.rfind('"');
  // The shortest match has four characters before its last quote: blank, "=", blank, quote. The
  // check also keeps the unsigned subtraction below from wrapping round.
  if (lastQuote == std::string::npos || lastQuote < 4) return std::nullopt;
  // The greedy key: the last blank, "=", blank, quote that still has a quote after it.
  for (std::size_t p = lastQuote - 4 + 1; p-- > 0;) {
    if (IsBlank(line[p]) && line[p + 1] == '=' && IsBlank(line[p + 2]) && line[p + 3] == '"') {
      // For the line Shop/Title = "Hi" the last quote is at 16 and p ends at 10, so the key is the
      // first 10 characters and the value the 2 from position 14. Only the value is unescaped, and
      // text after the last quote is ignored.
      return std::pair{line.substr(0, p), Unescape(line.substr(p + 4, lastQuote - p - 4))};
    }
  }
  return std::nullopt;
}

// Reads line by line with one open section at a time. A head line opens a section, an empty line
// or one without " = " closes it, and label lines outside a section are skipped.
VantorLabelLanguageData VantorLabelLanguageData::Parse(const std::string& language, const std::string& text) {
  VantorLabelLanguageData data;
  data.language = language;
  std::vector<std::string> lines = SplitAt(text, "\r\n");
  // One piece means the text holds no \r\n, so it is split at plain line feeds instead.
  if (lines.size() == 1) lines = SplitAt(text, "\n");
  std::map<std::string, std::string>* section = nullptr;
  for (const std::string& line : lines) {
    if (line.rfind(kSectionHead, 0) == 0) {
      std::string name = line;
      // Leaves the bare prefab path as the key: a head ending in UI/Shop/Prefab/Shop.prefab gives
      // "UI/Shop/Prefab/Shop", the form RelabelResolved looks up.
      ReplaceAll(name, kSectionHead, "");
      ReplaceAll(name, ".prefab", "");
      const auto [at, added] = data.allLabelData.try_emplace(name);
      if (!added) Logger::Warning("MultiLanguageUtil: label file " + language + " repeats the section " + name);
      // The first section of a name wins; the lines of a repeat are skipped because section is
      // null. The pointer stays valid as more sections are added, since a std::map does not move
      // its entries.
      section = added ? &at->second : nullptr;
      continue;
    }
    if (line.empty() || line.find(" = ") == std::string::npos) {
      section = nullptr;  // the section ends here
      continue;
    }
    if (section == nullptr) continue;
    const auto match = MatchLine(line);
    if (!match) continue;
    // emplace leaves an existing entry alone, so the first text of a repeated label is kept.
    if (!section->emplace(match->first, match->second).second) {
      Logger::Warning("MultiLanguageUtil: label file " + language + " repeats the label " + match->first);
    }
  }
  return data;
}

// ---------------------------------------------------------------- program texts

std::map<std::string, std::string> MultiLanguageUtil::ParseCSLocalizable(const std::string& text) {
  std::map<std::string, std::string> table;
  for (std::string line : SplitAt(text, "\n")) {
    // The carriage return has to go first: the cut below drops the last character, which must be
    // the closing quote.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t at = line.find(" = ");
    if (at == std::string::npos) continue;
    const std::string field = line.substr(at + 3);
    if (field.size() < 2) continue;
    const std::string key = line.substr(0, at);
    // The first and last characters of the field are dropped without a look at what they are, and
    // escapes stay as written. Login = "Enter" gives the key Login and the text Enter.
    if (!table.emplace(key, field.substr(1, field.size() - 2)).second) {
      Logger::Warning("MultiLanguageUtil: program texts repeat the key " + key);
    }
  }
  return table;
}

std::string MultiLanguageUtil::GetCSLocalizableText(const std::string& language, const std::string& key,
                                                    bool usedCash) {
  auto& cache = state().csLocalizableMap;
  auto found = cache.find(language);
  // With usedCash false the file is read again and the cached table replaced.
  if (!usedCash || found == cache.end()) {
    std::map<std::string, std::string> table;
    if (const auto file = LanguageFile("CSLocalizable_" + Upper(language) + ".txt")) {
      if (const auto text = kelvo::fs::ReadFile(*file)) table = ParseCSLocalizable(*text);
    } else {
      Logger::Error("MultiLanguageUtil: refused language " + language);
    }
    // An empty table is stored as well when the file is missing or the name refused, so later
    // cached calls do not go back to the disk.
    found = cache.insert_or_assign(language, std::move(table)).first;
  }
  const auto text = found->second.find(key);
  return text == found->second.end() ? "" : text->second;
}

std::shared_ptr<const VantorLabelLanguageData> MultiLanguageUtil::ReadLanguageLabelInfo(const std::string& language,
                                                                                        bool usedCash) {
  auto& cache = state().labelLanguageDataMap;
  if (usedCash) {
    if (const auto found = cache.find(language); found != cache.end()) return found->second;
  }
  const std::string assetName = "PrefabLabelIn_" + Upper(language);
  std::optional<std::string> text;
  // The language becomes part of a resource name, so one with a slash or backslash is not loaded
  // and ends up in the failure branch.
  if (assetName.find_first_of("/\\") == std::string::npos) text = state().sources.labelText(assetName);
  auto data = std::make_shared<VantorLabelLanguageData>();
  if (text) {
    *data = VantorLabelLanguageData::Parse(language, *text);
  } else {
    data->language = language;
    kelvo::Log::Error("找不到语言资源，加载失败！");
  }
  // Failed loads are cached too, as data without sections, so the result is not null. Callers
  // share ownership, and a table they hold outlives its replacement or ClearCache.
  cache.insert_or_assign(language, data);
  return data;
}

std::map<std::string, std::string> MultiLanguageUtil::FindLableInfoByPath(const std::string& path,
                                                                          const std::string& language) {
  const auto data = ReadLanguageLabelInfo(language, true);
  const auto found = data->allLabelData.find(path);
  return found == data->allLabelData.end() ? std::map<std::string, std::string>{} : found->second;
}

// ---------------------------------------------------------------- languages

std::string MultiLanguageUtil::GetSystemLanguageShort() {
  const std::string code = Lower(state().sources.deviceLanguage());
  // Device codes are mapped to the ones used here: "fil" is Filipino, and "in" is the older ISO
  // code for Indonesian.
  if (code == "fil") return "ph";
  if (code == "in") return "id";
  return code;
}

std::string MultiLanguageUtil::FindLanguageShort() { return GetSystemLanguageShort(); }

std::vector<std::string> MultiLanguageUtil::GetSupportLanguage() {
  std::string appKey = state().sources.appName();
  // Blanks go and the name is lowered before the lookup, so "My App" asks for "myapp"; a member
  // written with capitals does not match.
  appKey.erase(std::remove_if(appKey.begin(), appKey.end(), IsBlank), appKey.end());
  return SupportList(Lower(appKey));
}

std::vector<std::string> MultiLanguageUtil::GetCommonLanguage() { return SupportList(""); }

const std::vector<std::string>& MultiLanguageUtil::supportLanguage() { return state().supportLanguage; }

std::string MultiLanguageUtil::StoredLanguage() {
  // Only reads the setting. Unlike GetPlayerLanguageShort it neither asks the device nor stores
  // anything.
  std::optional<std::string> stored = state().sources.loadSetting(SELECT_LANGUAGE_KEY);
  return stored ? *stored : std::string(DEFAULT_LANGUAGE);
}

std::string MultiLanguageUtil::GetPlayerLanguageShort() {
  State& s = state();
  // A stored choice wins without a check against the supported list, and supportLanguage is then
  // left as it was.
  if (auto stored = s.sources.loadSetting(SELECT_LANGUAGE_KEY)) return *stored;
  s.supportLanguage = GetSupportLanguage();
  const std::string device = GetSystemLanguageShort();
  const bool supported =
      std::find(s.supportLanguage.begin(), s.supportLanguage.end(), device) != s.supportLanguage.end();
  // A fallback is not a choice: stored, it would outlast the language files
  // that arrive later (the boot relabels its dialogs before they are in).
  if (!supported) return DEFAULT_LANGUAGE;
  s.sources.storeSetting(SELECT_LANGUAGE_KEY, device);
  return device;
}

// ---------------------------------------------------------------- sources

MultiLanguageUtil::Sources MultiLanguageUtil::DefaultSources() {
  Sources sources;
  // An empty app name makes GetSupportLanguage use the "common" list.
  sources.appName = [] { return std::string(); };
  sources.loadSetting = [](const std::string& key) -> std::optional<std::string> {
    // HasKey tells a missing setting from one stored as an empty string; only the missing one lets
    // the device language be tried.
    if (!kelvo::Prefs::HasKey(key)) return std::nullopt;
    return kelvo::Prefs::GetString(key);
  };
  sources.storeSetting = [](const std::string& key, const std::string& value) { kelvo::Prefs::SetString(key, value); };
  sources.labelText = DefaultLabelText;
  sources.deviceLanguage = DefaultDeviceLanguage;
  sources.languageFolder = [] {
    return stdfs::path(kelvo::Application::persistentDataFolder()) / "luaframework" / "CSLanguage";
  };
  sources.realAssetPath = [](const std::string& path) { return path; };
  return sources;
}

void MultiLanguageUtil::SetSources(const Sources& sources) {
  Sources& current = state().sources;
  // Functions left empty keep the current one, so a caller may replace a single source. The caches
  // are not touched: tables already loaded stay in use until ClearCache.
  if (sources.appName) current.appName = sources.appName;
  if (sources.loadSetting) current.loadSetting = sources.loadSetting;
  if (sources.storeSetting) current.storeSetting = sources.storeSetting;
  if (sources.labelText) current.labelText = sources.labelText;
  if (sources.deviceLanguage) current.deviceLanguage = sources.deviceLanguage;
  if (sources.languageFolder) current.languageFolder = sources.languageFolder;
  if (sources.realAssetPath) current.realAssetPath = sources.realAssetPath;
}

void MultiLanguageUtil::Reset() { state() = State{}; }

void MultiLanguageUtil::ClearCache() {
  State& s = state();
  s.labelLanguageDataMap.clear();
  s.csLocalizableMap.clear();
  s.supportLanguage.clear();
}

// ---------------------------------------------------------------- relabelling

namespace {

// "UI/Shop/Prefab/Shop.prefab" -> "UI/Shop/Prefab/Shop".
std::string WithoutExtension(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind('/');
  // A dot before the last slash belongs to a folder name, so "UI/v1.2/Shop" is returned whole.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
  return path.substr(0, dot);
}

// The label's path below the instance root, headed by `top`:
// "Shop/Panel/Title" for Panel/Title under the instance.
std::string PathBelow(const kelvo::GameObject* root, const kelvo::GameObject* node, const std::string& top) {
  std::vector<const std::string*> names;
  // Names are gathered from the label upwards and joined in reverse. The root's own name is left
  // out and `top` takes its place, so a renamed instance still matches; a label on the root itself
  // gives just `top`.
  for (const kelvo::GameObject* at = node; at != nullptr && at != root;) {
    names.push_back(&at->name());
    const kelvo::Transform* parent = at->transform()->parent();
    at = parent == nullptr ? nullptr : parent->gameObject();
  }
  std::string path = top;
  for (auto name = names.rbegin(); name != names.rend(); ++name) path += "/" + **name;
  return path;
}

// A backslash followed by "n" that is still in the text (written escaped
// twice in the file) becomes a line break.
std::string WithLineBreaks(std::string text) {
  for (std::size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at + 1)) {
    text.replace(at, 2, "\n");
  }
  return text;
}

}  // namespace

kelvo::GameObject* MultiLanguageUtil::ChangeGameObjectLanuage(const std::string& path, kelvo::GameObject* go,
                                                              const std::string& language) {
  if (go == nullptr) return nullptr;
  // The path goes through realAssetPath first; a caller that already has the resolved path uses
  // RelabelResolved directly.
  return RelabelResolved(state().sources.realAssetPath(path), go, language);
}

kelvo::GameObject* MultiLanguageUtil::RelabelResolved(const std::string& resolvedPath, kelvo::GameObject* go,
                                                      const std::string& language) {
  if (go == nullptr) return nullptr;
  // For "UI/Shop/Prefab/Shop.prefab" the section is "UI/Shop/Prefab/Shop" and fileName is "Shop",
  // so a label at Panel/Title is looked up as "Shop/Panel/Title".
  const std::string assetPath = WithoutExtension(resolvedPath);
  const std::size_t slash = assetPath.rfind('/');
  const std::string fileName = slash == std::string::npos ? assetPath : assetPath.substr(slash + 1);
  const std::map<std::string, std::string> labels = FindLableInfoByPath(assetPath, language);
  // Without a section for this prefab the labels need no walk and keep their texts, as does a
  // label whose path is not in the section.
  if (!labels.empty()) {
    for (kelvo::gui::UILabel* label : go->GetComponentsInChildren<kelvo::gui::UILabel>(true)) {
      const auto found = labels.find(PathBelow(go, label->gameObject(), fileName));
      if (found != labels.end()) label->setText(WithLineBreaks(found->second));
    }
  }
  // Sprites are handled even when the prefab has no label texts. `language` is not passed on to
  // them.
  for (kelvo::gui::UISprite* sprite : go->GetComponentsInChildren<kelvo::gui::UISprite>(true)) {
    if (sprite->isMulitLanguage()) sprite->InitLanguageList();
  }
  return go;
}
