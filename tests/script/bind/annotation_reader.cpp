/*
 * Turns the text of an annotated Lua stub file into an AnnotationFile, going on after a mistake
 * and collecting the errors. ReadAnnotations feeds Reader one line at a time and then calls End,
 * which reports what was left open. Annotation lines only fill pending state in Reader; the table
 * or function line that follows takes that state and stores it in the result. TypeParser checks
 * the type texts and gathers the names in them, both for Reader and for TypeNames.
 */
#include "annotation_reader.h"

#include <cctype>
#include <optional>
#include <sstream>

namespace bind_test {

namespace {

// Recursive descent over the annotation type grammar used by the files:
//   union   := postfix ('|' postfix)*
//   postfix := primary ('[]' | '?')*
//   primary := name | '(' union ')' | 'fun(' [param (',' param)*] ')' [':' union (',' union)*]
class TypeParser {
 public:
  // The set belongs to the caller and is filled during parsing, so names found before a syntax
  // error stay in it even when ParseAll returns false.
  TypeParser(const std::string& text, std::set<std::string>& names) : s_(text), names_(names) {}

  // Parses a whole list "T1, T2" (results) when `list`, else one type.
  bool ParseAll(bool list) {
    // Success means only that the text starts with a type. A caller that allows nothing after it
    // must also check that rest() is empty.
    if (!Union()) return false;
    while (list && Eat(',')) {
      if (!Union()) return false;
    }
    Spaces();
    rest_ = s_.substr(pos_);
    return true;
  }
  // What follows the type (a field's description).
  const std::string& rest() const { return rest_; }

 private:
  void Spaces() {
    while (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
  }
  // Leading blanks are consumed even when the character does not match, so a failed Eat can still
  // move the position.
  bool Eat(char c) {
    Spaces();
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  // Dots count as name characters, which lets "Marlo.TCP" through as one name and also "..." as a
  // parameter name. An empty result means no name was there.
  std::string Name() {
    Spaces();
    const std::size_t start = pos_;
    while (pos_ < s_.size() &&
           (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_' || s_[pos_] == '.'))
      ++pos_;
    return s_.substr(start, pos_ - start);
  }
  bool Union() {
    if (!Postfix()) return false;
    while (Eat('|')) {
      if (!Postfix()) return false;
    }
    return true;
  }
  bool Postfix() {
    if (!Primary()) return false;
    for (;;) {
      // No blanks are skipped before a suffix: "X []" yields X and leaves "[]" as the rest. The
      // position never passes the end of the text, so compare cannot throw.
      if (s_.compare(pos_, 2, "[]") == 0) {
        pos_ += 2;
      } else if (pos_ < s_.size() && s_[pos_] == '?') {
        ++pos_;
        // "X?" means the same as "X|nil", so nil is recorded as a name too.
        names_.insert("nil");
      } else {
        return true;
      }
    }
  }
  bool Primary() {
    if (Eat('(')) return Union() && Eat(')');
    const std::string name = Name();
    if (name.empty()) return false;
    // "fun" is a keyword here and never reaches the set; without an opening parenthesis after it
    // the type fails.
    if (name != "fun") {
      names_.insert(name);
      return true;
    }
    if (!Eat('(')) return false;
    if (!Eat(')')) {
      do {
        if (Name().empty() || !Eat(':') || !Union()) return false;
      } while (Eat(','));
      if (!Eat(')')) return false;
    }
    // Eat may skip blanks without finding a colon, so the position is put back; otherwise a suffix
    // standing apart after "fun()" would be taken as part of the type.
    const std::size_t before = pos_;
    if (Eat(':')) {
      // Results: a list, but a comma followed by "name:" would be a
      // parameter of an outer fun, which the files never write.
      if (!Union()) return false;
      while (Eat(',')) {
        if (!Union()) return false;
      }
    } else {
      pos_ = before;
    }
    return true;
  }

  const std::string s_;  // a copy: callers pass temporaries
  std::set<std::string>& names_;
  std::size_t pos_ = 0;
  std::string rest_;
};

// Plain string matching (no <regex>: GCC 12 warns inside it at -O1 with
// the sanitizers, and warnings are errors).
std::optional<std::string> After(const std::string& line, const std::string& prefix) {
  if (line.rfind(prefix, 0) != 0) return std::nullopt;
  return line.substr(prefix.size());
}

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool IsWord(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!IsWordChar(c)) return false;
  }
  return true;
}
// "A.B" passes, while ".A" and "A." do not.
bool IsDotted(const std::string& text) {
  if (text.empty() || text.front() == '.' || text.back() == '.') return false;
  for (char c : text) {
    if (!IsWordChar(c) && c != '.') return false;
  }
  return true;
}

// "word rest" into its two parts.
bool WordAndRest(const std::string& text, std::string& word, std::string& rest) {
  // Only the first space splits, so the rest keeps its own spaces: "speed number the speed" gives
  // "speed" and "number the speed".
  const std::size_t space = text.find(' ');
  if (space == std::string::npos) return false;
  word = text.substr(0, space);
  rest = text.substr(space + 1);
  return IsWord(word) && !rest.empty();
}

// "owner["name"]" or "owner.name" / "owner:name" split at the last separator.
bool SplitMember(const std::string& head, std::string& owner, std::string& name, bool& colon) {
  // The bracket form carries names that are no plain words. For T["end"] the size is 8 and the
  // bracket is at 1, so the name is the 8 - 1 - 4 = 3 characters from position 3.
  if (head.size() > 4 && head.ends_with("\"]")) {
    const std::size_t open = head.rfind("[\"");
    if (open == std::string::npos || open == 0) return false;
    owner = head.substr(0, open);
    name = head.substr(open + 2, head.size() - open - 4);
    colon = false;
    return IsDotted(owner) && !name.empty();
  }
  // Taking the last separator keeps nested owners whole: "A.B:c" gives owner "A.B", name "c" and
  // colon true.
  const std::size_t separator = head.find_last_of(".:");
  if (separator == std::string::npos) return false;
  owner = head.substr(0, separator);
  name = head.substr(separator + 1);
  colon = head[separator] == ':';
  return IsDotted(owner) && IsWord(name);
}

bool IsNumber(const std::string& text) {
  if (text.empty()) return false;
  std::istringstream in(text);
  double value = 0;
  in >> value;
  // Reaching the end of the text is required, so "5x" and "5 " are refused although a number can
  // be read from them.
  return !in.fail() && in.eof();
}

std::vector<std::string> SplitNames(const std::string& list) {
  std::vector<std::string> names;
  std::stringstream in(list);
  for (std::string name; std::getline(in, name, ',');) {
    name.erase(0, name.find_first_not_of(' '));
    // For an all-blank piece the line above has emptied the name, and npos + 1 wraps to 0, so the
    // erase is valid and the piece is dropped.
    name.erase(name.find_last_not_of(' ') + 1);
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

class Reader {
 public:
  explicit Reader(AnnotationFile& file) : file_(file) {}

  void Line(int number, const std::string& line) {
    number_ = number;
    // Inside an enumeration body the other rules are off, so even a blank line or a comment there
    // is an error.
    if (inEnum_) return EnumLine(line);
    if (line.empty()) return;
    if (line == "---@meta") {
      if (number != 1) Error("---@meta is not the first line");
      file_.meta = true;
      return;
    }
    std::string word, rest;
    if (auto text = After(line, "---@class ")) {
      FlushPending("a class");
      const std::size_t colon = text->find(" : ");
      // Without " : " the position is npos and substr takes the whole text. "A: B" therefore stays
      // in one piece and fails the IsDotted check.
      pendingClass_ = text->substr(0, colon);
      pendingBase_ = colon == std::string::npos ? "" : text->substr(colon + 3);
      pendingFields_.clear();
      pendingCallable_ = false;
      if (!IsDotted(pendingClass_) || (colon != std::string::npos && !IsDotted(pendingBase_))) {
        // The class stays pending after this error, so its field lines do not each add an error of
        // their own.
        Error("a malformed class line: " + line);
      }
      if (!pendingBase_.empty()) Refer(pendingBase_);
      return;
    }
    if (auto text = After(line, "---@field ")) {
      if (!WordAndRest(*text, word, rest)) return Error("a malformed field line: " + line);
      if (pendingClass_.empty()) return Error("a field outside a class");
      std::set<std::string> names;
      TypeParser parser(rest, names);
      if (!parser.ParseAll(false)) return Error("the type of field " + word + " does not parse");
      // A field may carry a description after its type, so the type is cut by length: "number the
      // speed" has 16 characters and the rest 9, leaving "number " to be trimmed.
      std::string type = rest.substr(0, rest.size() - parser.rest().size());
      type.erase(type.find_last_not_of(' ') + 1);
      if (!pendingFields_.emplace(word, type).second) Error("field " + word + " twice");
      for (const auto& name : names) Refer(name);
      return;
    }
    if (auto text = After(line, "---@param ")) {
      if (!WordAndRest(*text, word, rest)) return Error("a malformed param line: " + line);
      params_.emplace_back(word, rest);
      // Unlike a field, a parameter allows no description, since ReferAll wants the whole text to
      // be a type. The pair is stored even if the type fails, so the later comparison of names
      // still works.
      ReferAll(rest, false, "param " + word);
      return;
    }
    if (auto text = After(line, "---@return ")) {
      returns_.push_back(*text);
      ReferAll(*text, false, "return");
      return;
    }
    if (auto text = After(line, "---@overload ")) {
      if (text->rfind("fun(", 0) != 0) return Error("an overload that is no function type: " + line);
      ReferAll(*text, false, "overload");
      // An overload below a class line marks the class itself as callable; elsewhere it waits for
      // the next function.
      if (!pendingClass_.empty()) {
        pendingCallable_ = true;
      } else {
        overloads_.push_back(*text);
      }
      return;
    }
    if (auto text = After(line, "---@enum ")) {
      FlushPending("an enumeration");
      if (!IsDotted(*text)) return Error("a malformed enumeration line: " + line);
      enumName_ = *text;
      return;
    }
    // This test must come before the next one, which would accept a misspelt annotation as a
    // comment.
    if (line.rfind("---@", 0) == 0) return Error("unknown annotation: " + line);
    if (line.rfind("--", 0) == 0) return;  // a description or a comment
    if (auto text = After(line, "function ")) return FunctionLine(*text, line);
    const std::size_t assign = line.find(" = ");
    if (assign != std::string::npos) {
      const std::string target = line.substr(0, assign);
      const std::string value = line.substr(assign + 3);
      if (IsDotted(target) && value == target + " or {}") {
        FlushPending("a namespace");
        file_.namespaces.insert(target);
        return;
      }
      if (IsDotted(target) && value == "{}") return ClassTable(target);
      if (IsDotted(target) && value == "{") {
        // With no enumeration pending the name is empty and no dotted target can equal it, so an
        // unannotated table ends up here too.
        if (target != enumName_) return Error("a table that is no annotated enumeration: " + line);
        // Creates the entry at once, so an enumeration without values is still listed.
        file_.enums[enumName_];
        inEnum_ = true;
        return;
      }
      if (value.rfind("function(", 0) == 0 && value.ends_with(") end")) {
        std::string owner, name;
        bool colon = false;
        // Only the bracket form may be written as an assignment; "A.b = function() end" falls
        // through to the error below.
        if (SplitMember(target, owner, name, colon) && target.ends_with("\"]")) {
          // "function(" takes 9 characters and ") end" takes 5, so "function(self, a) end" with
          // its 21 leaves the 7 of "self, a".
          std::vector<std::string> names = SplitNames(value.substr(9, value.size() - 9 - 5));
          // A leading self makes this the same as a colon definition. It is removed because the
          // annotated names are compared with the parameters without it.
          const bool self = !names.empty() && names.front() == "self";
          if (self) names.erase(names.begin());
          return Function(owner, name, self, names);
        }
      }
    }
    Error("not understood: " + line);
  }

  // "owner.name(a, b) end" or "owner:name(a, b) end" after "function ".
  void FunctionLine(const std::string& text, const std::string& line) {
    const std::size_t open = text.find('(');
    std::string owner, name;
    bool colon = false;
    if (open == std::string::npos || !text.ends_with(") end") ||
        !SplitMember(text.substr(0, open), owner, name, colon)) {
      return Error("not understood: " + line);
    }
    Function(owner, name, colon, SplitNames(text.substr(open + 1, text.size() - open - 1 - 5)));
  }

  // Must run after the last line, or annotations at the end would go unreported. Its errors carry
  // the line number -1.
  void End() {
    number_ = -1;
    FlushPending("the end of the file");
    if (inEnum_) Error("enumeration " + enumName_ + " is not closed");
  }

 private:
  void Error(const std::string& what) { file_.errors.push_back("line " + std::to_string(number_) + ": " + what); }
  // emplace keeps the first line on which a name was seen; later uses do not change it.
  void Refer(const std::string& name) { file_.referencedTypes.emplace(name, number_); }
  void ReferAll(const std::string& type, bool list, const std::string& what) {
    // The names are gathered locally first, so a type that does not parse refers to nothing.
    std::set<std::string> names;
    TypeParser parser(type, names);
    if (!parser.ParseAll(list) || !parser.rest().empty())
      return Error("the type of " + what + " does not parse: " + type);
    for (const auto& name : names) Refer(name);
  }

  // Annotations must be followed by what they annotate.
  void FlushPending(const std::string& next) {
    if (!pendingClass_.empty()) Error("class " + pendingClass_ + " has no table before " + next);
    if (!params_.empty() || !returns_.empty() || !overloads_.empty()) Error("function annotations before " + next);
    if (!enumName_.empty() && !inEnum_) Error("enumeration " + enumName_ + " has no table before " + next);
    pendingClass_.clear();
    params_.clear();
    returns_.clear();
    overloads_.clear();
    // The name of an open enumeration is kept because End still needs it for its own message.
    if (!inEnum_) enumName_.clear();
  }

  void ClassTable(const std::string& name) {
    if (name != pendingClass_) return Error("table " + name + " is not the annotated class " + pendingClass_);
    AnnotatedClass& cls = file_.classes[name];
    if (!cls.fields.empty() || !cls.functions.empty()) Error("class " + name + " twice");
    cls.base = pendingBase_;
    cls.fields = pendingFields_;
    cls.callable = pendingCallable_;
    pendingClass_.clear();
  }

  void Function(const std::string& owner, const std::string& name, bool colon,
                const std::vector<std::string>& parameters) {
    // The condition matters: FlushPending also reports and clears the parameter, return and
    // overload annotations, which normally belong to this very function.
    if (!pendingClass_.empty() || !enumName_.empty()) FlushPending("function " + name);
    // The owner's class table must have been read already; a namespace or an enumeration does not
    // count as an owner.
    auto cls = file_.classes.find(owner);
    if (cls == file_.classes.end()) {
      Error("function " + name + " of " + owner + ", which is no class declared before it");
    } else {
      AnnotatedFunction function;
      function.colon = colon;
      function.parameters = parameters;
      for (const auto& [paramName, type] : params_) function.paramTypes.push_back(type);
      function.returns = returns_;
      function.overloads = overloads_;
      std::vector<std::string> annotated;
      for (const auto& param : params_) annotated.push_back(param.first);
      // Names must match in number and order, so a parameter without an annotation is an error as
      // well.
      if (annotated != parameters) Error("the ---@param names of " + owner + "." + name + " are not its parameters");
      if (!cls->second.functions.emplace(name, function).second) Error("function " + owner + "." + name + " twice");
    }
    // Cleared on the error path too, so the annotations of a rejected function do not pass to the
    // next one.
    params_.clear();
    returns_.clear();
    overloads_.clear();
  }

  void EnumLine(const std::string& line) {
    if (line == "}") {
      inEnum_ = false;
      enumName_.clear();
      return;
    }
    const std::size_t assign = line.find(" = ");
    if (line.rfind("  ", 0) == 0 && assign != std::string::npos && line.ends_with(",")) {
      std::string key = line.substr(2, assign - 2);
      // For "  KEY = 3," the size is 10 and the separator is at 5, so the key is 3 characters from
      // position 2 and the value is 10 - 5 - 4 = 1 character from position 8.
      const std::string value = line.substr(assign + 3, line.size() - assign - 4);
      if (key.size() > 4 && key.rfind("[\"", 0) == 0 && key.ends_with("\"]"))
        key = key.substr(2, key.size() - 4);
      else if (!IsWord(key))
        key.clear();
      if (!key.empty() && IsNumber(value)) {
        file_.enums[enumName_].push_back(key);
        return;
      }
    }
    // The enumeration stays open after a bad line; only a line that is exactly "}" closes it.
    Error("not an enumeration value: " + line);
  }

  AnnotationFile& file_;
  int number_ = 0;
  std::string pendingClass_, pendingBase_;
  std::map<std::string, std::string> pendingFields_;
  bool pendingCallable_ = false;
  std::vector<std::pair<std::string, std::string>> params_;
  std::vector<std::string> returns_;
  std::vector<std::string> overloads_;
  // Set from the annotation until the closing brace, while inEnum_ is true only between the
  // braces; a name without the flag means the table is still awaited.
  std::string enumName_;
  bool inEnum_ = false;
};

}  // namespace

bool TypeNames(const std::string& type, std::set<std::string>& names) {
  TypeParser parser(type, names);
  // Accepts a comma-separated list as well as one type, but no text after it. Names are added to
  // what the set already holds, even when the result is false.
  return parser.ParseAll(true) && parser.rest().empty();
}

AnnotationFile ReadAnnotations(const std::string& text) {
  AnnotationFile file;
  Reader reader(file);
  std::stringstream in(text);
  int number = 0;
  // Numbers start at 1, which the check for ---@meta on the first line relies on.
  for (std::string line; std::getline(in, line);) reader.Line(++number, line);
  reader.End();
  return file;
}

}  // namespace bind_test
