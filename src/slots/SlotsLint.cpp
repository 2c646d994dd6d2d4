/*
 * Checks authored slot boards and Lua scripts as plain data and returns readable findings instead
 * of failing. CheckGameFolder collects the files and hands each one to CheckTemplate or
 * CheckScript by its extension. CheckTemplate walks the node tree twice: the first pass reads and
 * checks every board, the second matches each reel to its board through the controller reference.
 * All helpers append to one findings list, so a problem in one node does not stop the checks of
 * the next.
 */
#include "slots/SlotsLint.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string_view>

#include "engine/tween/tween.h"

namespace SlotsLint {

namespace {

using nlohmann::json;

std::string Quote(const std::string& text) {
  constexpr std::size_t kCap = 40;
  return "\"" + (text.size() <= kCap ? text : text.substr(0, kCap) + "...") + "\"";
}

// Returns the first component of that type on this node alone, not on its children. The pointer
// leads into the given JSON, so it is valid only while that document lives unchanged.
const json* Component(const json& node, const char* type) {
  if (!node.is_object() || !node.contains("components") || !node["components"].is_array()) return nullptr;
  for (const json& component : node["components"]) {
    if (component.is_object() && component.value("type", "") == type) return &component;
  }
  return nullptr;
}

// Every node of a template, with its path, depth first.
void Walk(const json& node, const std::string& path,
          const std::function<void(const json&, const std::string&)>& visit) {
  if (!node.is_object()) return;
  // The path grows by one name per level, for example "Canvas/Board/Reel1"; a node without a name
  // appears as "?".
  const std::string here = path.empty() ? node.value("name", "?") : path + "/" + node.value("name", "?");
  visit(node, here);
  if (node.contains("children") && node["children"].is_array()) {
    for (const json& child : node["children"]) Walk(child, here, visit);
  }
}

std::vector<std::string> Strings(const json& component, const char* key) {
  std::vector<std::string> out;
  if (!component.contains(key) || !component[key].is_array()) return out;
  for (const json& value : component[key]) {
    // Entries that are not strings are dropped, so an index in the result need not match the index
    // in the JSON. The callers look only at the names.
    if (value.is_string()) out.push_back(value.get<std::string>());
  }
  return out;
}

struct Board {
  std::string path;
  int rows = 3;
  int cols = 5;
  int prefill = 0;
  // A name whose template is absent or failed to load is still a key, with an empty value: it
  // counts as known, but its cell cannot be examined.
  std::map<std::string, std::optional<json>> catalogue;  // name → its cell template
  std::set<std::string> longParts;
};

Board ReadBoard(const json& controller, const std::string& path, const TemplateLoader& load,
                std::vector<std::string>& findings, const std::string& where) {
  Board board;
  board.path = path;
  // The fallbacks equal the member defaults in SlotsController, so a board that leaves a field out
  // is judged by the values it will run with.
  board.rows = controller.value("rowCount", 3);
  board.cols = controller.value("colCount", 5);
  board.prefill = controller.value("instanceSymbolCount", 0);
  if (controller.contains("usingSymbols") && controller["usingSymbols"].is_array()) {
    for (const json& entry : controller["usingSymbols"]) {
      if (!entry.is_object() || !entry.contains("symbolName") || !entry["symbolName"].is_string()) continue;
      std::optional<json> cell;
      if (entry.contains("obj") && entry["obj"].is_object() && entry["obj"].contains("asset") &&
          entry["obj"]["asset"].is_string()) {
        cell = load(entry["obj"]["asset"].get<std::string>());
        // Only an asset that is named and fails to load is reported; an entry without an asset is
        // kept with an empty template.
        if (!cell)
          findings.push_back(where + ": " + path + ": the template of symbol " +
                             Quote(entry["symbolName"].get<std::string>()) + " does not load");
      }
      // A repeated symbol name overwrites the earlier entry and counts once in the catalogue's
      // size, which the pool check multiplies by.
      board.catalogue[entry["symbolName"].get<std::string>()] = cell;
    }
  }
  if (controller.contains("longSymbolConfigs") && controller["longSymbolConfigs"].is_array()) {
    for (const json& entry : controller["longSymbolConfigs"]) {
      if (entry.is_object() && entry.contains("name") && entry["name"].is_string()) {
        board.longParts.insert(entry["name"].get<std::string>());
      }
    }
  }
  return board;
}

void CheckNames(const Board& board, const std::vector<std::string>& names, const std::string& what,
                std::vector<std::string>& findings, const std::string& where) {
  std::set<std::string> reported;
  for (const std::string& name : names) {
    // A strip may repeat an unknown name many times; the set lets each name through once per list.
    if (board.catalogue.contains(name) || !reported.insert(name).second) continue;
    findings.push_back(where + ": " + board.path + ": " + what + " names " + Quote(name) +
                       ", which is not in the catalogue (usingSymbols)");
  }
}

void CheckBoard(const Board& board, const json& controller, std::vector<std::string>& findings,
                const std::string& where) {
  CheckNames(board, Strings(controller, "usingReplaceSymbols"), "usingReplaceSymbols", findings, where);
  CheckNames(board, std::vector<std::string>(board.longParts.begin(), board.longParts.end()), "longSymbolConfigs",
             findings, where);
  // Each column has one hidden cell besides its rows. With 5 columns and 3 rows that is 20 cells,
  // and long symbols add 10 pictures. A pre-fill of 2 copies of 8 symbols gives 16, which is
  // reported even without long symbols. The sum is over all symbols together, so it does not show
  // that a single symbol has enough copies.
  const int cells = board.cols * (board.rows + 1);
  const int pictures = board.longParts.empty() ? 0 : 2 * board.cols;
  const int prefilled = board.prefill * static_cast<int>(board.catalogue.size());
  if (prefilled < cells + pictures) {
    findings.push_back(where + ": " + board.path + ": the pool is pre-filled with " + std::to_string(prefilled) +
                       " copies (instanceSymbolCount " + std::to_string(board.prefill) + " × " +
                       std::to_string(board.catalogue.size()) + " symbols); the board needs " + std::to_string(cells) +
                       " cells" + (pictures > 0 ? " and " + std::to_string(pictures) + " long pictures" : ""));
  }
  for (const std::string& part : board.longParts) {
    auto entry = board.catalogue.find(part);
    // A part missing from the catalogue was already reported by CheckNames above, and without a
    // loaded template there is no cell to look into.
    if (entry == board.catalogue.end() || !entry->second) continue;
    std::string parent;
    // The walk cannot be stopped early, so the test for an empty `parent` makes the first name
    // found depth first the one that counts. On a node with both cell types, SlotsCell is asked
    // before Theme2SlotsCell.
    Walk(*entry->second, "", [&](const json& node, const std::string&) {
      if (const json* cell = Component(node, "SlotsCell"); cell != nullptr && parent.empty()) {
        parent = cell->value("parentSymbolName", "");
      }
      if (const json* cell = Component(node, "Theme2SlotsCell"); cell != nullptr && parent.empty()) {
        parent = cell->value("parentSymbolName", "");
      }
    });
    if (parent.empty()) {
      findings.push_back(where + ": " + board.path + ": the long-symbol part " + Quote(part) +
                         " has no parentSymbolName in its cell template");
    } else if (!board.catalogue.contains(parent)) {
      findings.push_back(where + ": " + board.path + ": the long picture " + Quote(parent) + " of part " + Quote(part) +
                         " is not in the catalogue");
    }
  }
}

}  // namespace

std::vector<std::string> CheckTemplate(const json& document, const std::string& where, const TemplateLoader& load) {
  std::vector<std::string> findings;
  std::map<std::string, Board> boards;  // by the board node's id
  // Boards first, so reels find them whatever the order of the nodes.
  Walk(document, "", [&](const json& node, const std::string& path) {
    const json* controller = Component(node, "SlotsController");
    if (controller == nullptr) return;
    Board board = ReadBoard(*controller, path, load, findings, where);
    CheckBoard(board, *controller, findings, where);
    // Reels refer to the board by the node's id. A board without a string id is stored under its
    // path, which keeps it in the map without clashing with boards at other paths.
    boards[node.contains("id") && node["id"].is_string() ? node["id"].get<std::string>() : path] = std::move(board);
  });
  Walk(document, "", [&](const json& node, const std::string& path) {
    const json* reel = Component(node, "SlotsReel");
    if (reel == nullptr) reel = Component(node, "Theme2SlotsReel");
    if (reel == nullptr) return;
    const Board* board = nullptr;
    if (reel->contains("controller") && (*reel)["controller"].is_object() && (*reel)["controller"].contains("ref")) {
      const json& ref = (*reel)["controller"]["ref"];
      // A reference that is not a string is looked up by its JSON text, so a number 12 matches a
      // board whose id is the string "12".
      auto found = boards.find(ref.is_string() ? ref.get<std::string>() : ref.dump());
      if (found != boards.end()) board = &found->second;
    }
    // Without a board in this document there is no row count or catalogue to compare with, so the
    // reel is passed over without a finding.
    if (board == nullptr) return;
    // A missing or malformed symbolPos counts as 0 positions and is reported by the comparison
    // below. The match must be exact: extra positions are a finding too.
    const std::size_t positions =
        reel->contains("symbolPos") && (*reel)["symbolPos"].is_array() ? (*reel)["symbolPos"].size() : 0;
    if (positions != static_cast<std::size_t>(board->rows + 1)) {
      findings.push_back(where + ": " + path + ": symbolPos holds " + std::to_string(positions) +
                         " positions; the board's rowCount + 1 is " + std::to_string(board->rows + 1));
    }
    // The copy carries the reel's path, so that CheckNames reports the reel rather than the board
    // that supplies the catalogue.
    Board named = *board;
    named.path = path;
    CheckNames(named, Strings(*reel, "showReel"), "the strip (showReel)", findings, where);
    CheckNames(named, Strings(*reel, "results"), "results", findings, where);
  });
  return findings;
}

// Searches the raw text without parsing Lua, so a call inside a comment is examined as well.
std::vector<std::string> CheckScript(const std::string& text, const std::string& where) {
  std::vector<std::string> findings;
  // TweenUtil.AddITweenMove(obj, time, delay, isLocal, "ease", ...) and
  // AddITweenRotateAdd(obj, time, delay, isLocal, amount, "ease", ...): the
  // first quoted argument is the ease name.
  for (const std::string_view call : {std::string_view("AddITweenMove"), std::string_view("AddITweenRotateAdd")}) {
    for (std::size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + call.size())) {
      std::size_t open = at + call.size();
      while (open < text.size() && (text[open] == ' ' || text[open] == '\t')) ++open;
      // A name that is not followed by an opening parenthesis is no call, for example when the
      // function is only passed on or the match is the start of a longer name.
      if (open >= text.size() || text[open] != '(') continue;
      // The first quoted text before the call's closing parenthesis.
      int depth = 0;
      std::string ease;
      bool found = false;
      for (std::size_t i = open; i < text.size() && !found; ++i) {
        const char c = text[i];
        if (c == '(') ++depth;
        // Depth counts nested calls among the arguments: in `AddITweenMove(f(x), 1, 0, true,
        // "linear")` the parenthesis after x brings it from 2 to 1, and the search goes on to the
        // quoted text.
        if (c == ')' && --depth == 0) break;
        if (c == '"' || c == '\'') {
          const std::size_t close = text.find(c, i + 1);
          if (close == std::string::npos) break;
          ease = text.substr(i + 1, close - i - 1);
          found = true;
        }
      }
      kelvo::Ease parsed;
      // An ease passed as a variable leaves nothing quoted to judge, so the call is skipped.
      if (!found || kelvo::ParseEaseName(ease, parsed)) continue;
      const int line =
          1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
      findings.push_back(where + ":" + std::to_string(line) + ": the tween library does not know the ease " +
                         Quote(ease));
    }
  }
  // The outer loop finishes one function name before it starts the other, so findings come grouped
  // by name and are put in line order here. The number is read after the first colon, which
  // requires a `where` without colons.
  std::sort(findings.begin(), findings.end(), [](const std::string& a, const std::string& b) {
    const auto lineOf = [](const std::string& f) { return std::atoi(f.c_str() + f.find(':') + 1); };
    return lineOf(a) < lineOf(b);
  });
  return findings;
}

std::vector<std::string> CheckGameFolder(const std::filesystem::path& resources, const std::filesystem::path& scripts) {
  namespace fs = std::filesystem;
  std::vector<std::string> findings;
  const auto read = [](const fs::path& file) -> std::optional<std::string> {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  };
  const TemplateLoader load = [&](const std::string& resourcePath) -> std::optional<json> {
    // A path containing ".." is treated as a template that does not load.
    if (resourcePath.find("..") != std::string::npos) return std::nullopt;
    const auto text = read(resources / (resourcePath + ".json"));
    if (!text) return std::nullopt;
    // The last argument turns exceptions off; malformed JSON comes back as a discarded value,
    // which is tested next.
    json parsed = json::parse(*text, nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
  };
  std::error_code error;
  std::vector<fs::path> files;
  for (const fs::path& root : {resources, scripts}) {
    if (!fs::is_directory(root, error)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root, error)) {
      if (entry.is_regular_file(error)) files.push_back(entry.path());
    }
  }
  // Directory iteration has no fixed order, so sorting gives the same sequence of findings on
  // every run.
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    if (file.extension() == ".json") {
      const auto text = read(file);
      // A plain text search first spares parsing the templates that cannot hold a board.
      if (!text || text->find("SlotsController") == std::string::npos) continue;
      const json document = json::parse(*text, nullptr, false);
      if (document.is_discarded()) continue;  // the template loader reports it
      const auto found = CheckTemplate(document, fs::relative(file, resources, error).generic_string(), load);
      findings.insert(findings.end(), found.begin(), found.end());
    } else if (file.extension() == ".lua") {
      const auto text = read(file);
      if (!text) continue;
      const auto found = CheckScript(*text, fs::relative(file, scripts, error).generic_string());
      findings.insert(findings.end(), found.begin(), found.end());
    }
  }
  return findings;
}

}  // namespace SlotsLint
