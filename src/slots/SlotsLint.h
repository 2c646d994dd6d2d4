#pragma once
// Authoring checks of slot boards, for the template lint and tools/pack:
// read from the JSON of a game folder, without making any object.
//   * strip, result and replacement names (a reel's "showReel" and
//     "results", the board's "usingReplaceSymbols", "longSymbolConfigs")
//     missing from the board's catalogue ("usingSymbols");
//   * a reel whose "symbolPos" does not hold rowCount + 1 positions;
//   * a pool pre-fill ("instanceSymbolCount" copies of each symbol) smaller
//     than the board (colCount × (rowCount + 1) cells) plus two long
//     pictures per reel when the board has long symbols;
//   * long-symbol entries whose cell template has no "parentSymbolName", or
//     one that is not in the catalogue;
//   * ease names of the tween utilities' calls in Lua scripts that the tween
//     library does not know.
// Each finding is one line naming the file and the board.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace SlotsLint {

// A template's JSON by resource path (no extension); nothing when it does not load.
using TemplateLoader = std::function<std::optional<nlohmann::json>(const std::string& resourcePath)>;

// The findings for one template document; `where` names it in the lines.
std::vector<std::string> CheckTemplate(const nlohmann::json& document, const std::string& where,
                                       const TemplateLoader& load);
// The findings for one Lua script's text.
std::vector<std::string> CheckScript(const std::string& text, const std::string& where);
// Every template below `resources` (*.json) and every script below `scripts`
// (*.lua); either folder may be missing.
std::vector<std::string> CheckGameFolder(const std::filesystem::path& resources, const std::filesystem::path& scripts);

}  // namespace SlotsLint
