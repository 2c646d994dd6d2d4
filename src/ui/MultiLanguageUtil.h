#pragma once
// The player's language and the translated texts of two language files:
// * the label file "PrefabLabelIn_<CODE>" (a text asset): the texts of the
//   labels of every screen template, in sections per template;
// * the program-text file "<language folder>/CSLocalizable_<CODE>.txt":
//   the boot's built-in texts by key;
// and the supported languages in "<language folder>/SupportLanguage.txt".
// Language codes are lower case ("en", "ph"); file names use upper case.
//
// Class-wide, main thread. Parsed files are cached per language (also when
// missing, as empty tables) until read again without the cache. What lives in
// higher layers (the channel's app name, the stored settings, the bundle that
// holds the label files in release builds) comes in through Sources, which
// the application core sets at start; the defaults serve desktop and tests.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelvo {
class GameObject;
}

// One language's label file: template path -> (label path -> text).
class VantorLabelLanguageData {
 public:
  std::string language;
  std::map<std::string, std::map<std::string, std::string>> allLabelData;

  // Sections open with "-------- Prefab:<template path>.prefab" and hold the
  // following lines of the form `<label path> = "<text>"` up to the first
  // empty line or line without " = ". Texts are unescaped (\n, \", \\, \t,
  // \uXXXX ...). A repeated section or key is logged; the first one stays.
  static VantorLabelLanguageData Parse(const std::string& language, const std::string& text);
  // Key and text of one label line, or nothing when the line does not match
  // `key = "text"` (the key runs to the last ` = "` that a quote follows).
  static std::optional<std::pair<std::string, std::string>> MatchLine(const std::string& line);
};

class MultiLanguageUtil {
 public:
  static constexpr const char* DEFAULT_LANGUAGE = "en";
  static constexpr const char* SELECT_LANGUAGE_KEY = "SelectLanguage";

  // The stored choice, or (first run) the device's language when this build
  // supports it, else "en"; the result is stored.
  static std::string GetPlayerLanguageShort();
  // The stored "SelectLanguage" setting, or "en"; nothing is stored.
  static std::string StoredLanguage();
  // The device's language code, with "fil" given as "ph" and "in" as "id".
  static std::string GetSystemLanguageShort();
  static std::string FindLanguageShort();
  // The codes of the app's member of "SupportLanguage.txt" ("common" when the
  // app has none); empty with a warning when the file cannot be used.
  static std::vector<std::string> GetSupportLanguage();
  static std::vector<std::string> GetCommonLanguage();
  // The label map of one template path in one language (empty when missing).
  static std::map<std::string, std::string> FindLableInfoByPath(const std::string& path, const std::string& language);
  // The parsed label file; `usedCash` reuses a parsed copy, otherwise the
  // file is read again and replaces it.
  static std::shared_ptr<const VantorLabelLanguageData> ReadLanguageLabelInfo(const std::string& language,
                                                                              bool usedCash);
  // Rewrites the labels of a fresh instance of the template at `path` in
  // `language`: the template's section of the label file is looked up by
  // its resolved asset path without extension; each label under `go`
  // (inactive ones too) whose path below the instance root, headed by the
  // template's file name ("Shop/Panel/Title"), has an entry takes that text.
  // Sprites with language variants then re-select theirs. Returns `go`.
  static kelvo::GameObject* ChangeGameObjectLanuage(const std::string& path, kelvo::GameObject* go,
                                                    const std::string& language);
  // The same for a path resolved already (the resource manager's loads).
  static kelvo::GameObject* RelabelResolved(const std::string& resolvedPath, kelvo::GameObject* go,
                                            const std::string& language);
  // The program text for `key`, or "" (same cache rule).
  static std::string GetCSLocalizableText(const std::string& language, const std::string& key, bool usedCash);
  // Key -> text of one program-text file. Lines read `KEY = "text"`: the key
  // is before the first " = ", the text is the rest without its first and
  // last character. Lines without " = " are skipped; a repeated key is
  // logged and the first one stays.
  static std::map<std::string, std::string> ParseCSLocalizable(const std::string& text);

  // The supported list as last read by GetPlayerLanguageShort.
  static const std::vector<std::string>& supportLanguage();

  struct Sources {
    // The build's app name (from the channel record); "" when there is none.
    std::function<std::string()> appName;
    // The stored settings ("SelectLanguage").
    std::function<std::optional<std::string>(const std::string& key)> loadSetting;
    std::function<void(const std::string& key, const std::string& value)> storeSetting;
    // The text asset "PrefabLabelIn_<CODE>", or nothing when it is missing.
    std::function<std::optional<std::string>(const std::string& assetName)> labelText;
    // The device's language as the platform names it ("fil", "en", ...).
    std::function<std::string()> deviceLanguage;
    // The language folder (data folder + "CSLanguage/").
    std::function<std::filesystem::path()> languageFolder;
    // The asset path a template path resolves to (the resource layer's
    // per-app variants); the path itself by default.
    std::function<std::string(const std::string& path)> realAssetPath;
  };
  // Replaces the sources that are set in `sources`; the others keep theirs.
  static void SetSources(const Sources& sources);
  // Back to the default sources, with every cache emptied (tests).
  static void Reset();
  // Drops the parsed language files (the files changed on disk); the
  // sources stay.
  static void ClearCache();
  static Sources DefaultSources();
};
