#include "annotation_reader.h"

#include <cctype>
#include <regex>
#include <sstream>

namespace bind_test {

namespace {

// Recursive descent over the annotation type grammar used by the files:
//   union   := postfix ('|' postfix)*
//   postfix := primary ('[]' | '?')*
//   primary := name | '(' union ')' | 'fun(' [param (',' param)*] ')' [':' union (',' union)*]
class TypeParser {
 public:
  TypeParser(const std::string& text, std::set<std::string>& names) : s_(text), names_(names) {}

  // Parses a whole list "T1, T2" (results) when `list`, else one type.
  bool ParseAll(bool list) {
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
  bool Eat(char c) {
    Spaces();
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  std::string Name() {
    Spaces();
    const std::size_t start = pos_;
    while (pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_' || s_[pos_] == '.')) ++pos_;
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
      if (s_.compare(pos_, 2, "[]") == 0) {
        pos_ += 2;
      } else if (pos_ < s_.size() && s_[pos_] == '?') {
        ++pos_;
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

std::vector<std::string> SplitNames(const std::string& list) {
  std::vector<std::string> names;
  std::stringstream in(list);
  for (std::string name; std::getline(in, name, ',');) {
    name.erase(0, name.find_first_not_of(' '));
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
    std::smatch m;
    if (inEnum_) return EnumLine(line);
    if (line.empty()) return;
    if (line == "---@meta") {
      if (number != 1) Error("---@meta is not the first line");
      file_.meta = true;
      return;
    }
    if (std::regex_match(line, m, std::regex(R"(---@class ([\w.]+)(?: : ([\w.]+))?)"))) {
      FlushPending("a class");
      pendingClass_ = m[1];
      pendingBase_ = m[2];
      pendingFields_.clear();
      pendingCallable_ = false;
      if (!pendingBase_.empty()) Refer(pendingBase_);
      return;
    }
    if (std::regex_match(line, m, std::regex(R"(---@field (\w+) (.+))"))) {
      if (pendingClass_.empty()) return Error("a field outside a class");
      std::set<std::string> names;
      TypeParser parser(m[2].str(), names);
      if (!parser.ParseAll(false)) return Error("the type of field " + m[1].str() + " does not parse");
      std::string type = m[2].str().substr(0, m[2].str().size() - parser.rest().size());
      type.erase(type.find_last_not_of(' ') + 1);
      if (!pendingFields_.emplace(m[1], type).second) Error("field " + m[1].str() + " twice");
      for (const auto& name : names) Refer(name);
      return;
    }
    if (std::regex_match(line, m, std::regex(R"(---@param (\w+) (.+))"))) {
      params_.emplace_back(m[1], m[2]);
      ReferAll(m[2], false, "param " + m[1].str());
      return;
    }
    if (std::regex_match(line, m, std::regex(R"(---@return (.+))"))) {
      if (!returns_.empty()) Error("two ---@return lines");
      returns_ = m[1];
      ReferAll(returns_, true, "return");
      return;
    }
    if (std::regex_match(line, m, std::regex(R"(---@overload (fun\(.*))"))) {
      ReferAll(m[1], false, "overload");
      if (!pendingClass_.empty()) {
        pendingCallable_ = true;
      } else {
        overloads_.push_back(m[1]);
      }
      return;
    }
    if (std::regex_match(line, m, std::regex(R"(---@enum ([\w.]+))"))) {
      FlushPending("an enumeration");
      enumName_ = m[1];
      return;
    }
    if (std::regex_match(line, m, std::regex(R"(---@.*)"))) return Error("unknown annotation: " + line);
    if (line.rfind("--", 0) == 0) return;  // a description or a comment
    if (std::regex_match(line, m, std::regex(R"(([\w.]+) = ([\w.]+) or \{\})")) && m[1] == m[2]) {
      FlushPending("a namespace");
      file_.namespaces.insert(m[1]);
      return;
    }
    if (std::regex_match(line, m, std::regex(R"(([\w.]+) = \{\})"))) return ClassTable(m[1]);
    if (std::regex_match(line, m, std::regex(R"(([\w.]+) = \{)"))) {
      if (m[1] != enumName_) return Error("a table that is no annotated enumeration: " + line);
      file_.enums[enumName_];
      inEnum_ = true;
      return;
    }
    if (std::regex_match(line, m, std::regex(R"(function ([\w.]+)([.:])(\w+)\(([^)]*)\) end)"))) {
      return Function(m[1], m[3], m[2] == ":", SplitNames(m[4]));
    }
    if (std::regex_match(line, m, std::regex(R"~(([\w.]+)\["([^"]+)"\] = function\(([^)]*)\) end)~"))) {
      std::vector<std::string> names = SplitNames(m[3]);
      const bool self = !names.empty() && names.front() == "self";
      if (self) names.erase(names.begin());
      return Function(m[1], m[2], self, names);
    }
    Error("not understood: " + line);
  }

  void End() {
    number_ = -1;
    FlushPending("the end of the file");
    if (inEnum_) Error("enumeration " + enumName_ + " is not closed");
  }

 private:
  void Error(const std::string& what) { file_.errors.push_back("line " + std::to_string(number_) + ": " + what); }
  void Refer(const std::string& name) { file_.referencedTypes.emplace(name, number_); }
  void ReferAll(const std::string& type, bool list, const std::string& what) {
    std::set<std::string> names;
    TypeParser parser(type, names);
    if (!parser.ParseAll(list) || !parser.rest().empty()) return Error("the type of " + what + " does not parse: " + type);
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

  void Function(const std::string& owner, const std::string& name, bool colon, const std::vector<std::string>& parameters) {
    if (!pendingClass_.empty() || !enumName_.empty()) FlushPending("function " + name);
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
      if (annotated != parameters) Error("the ---@param names of " + owner + "." + name + " are not its parameters");
      if (!cls->second.functions.emplace(name, function).second) Error("function " + owner + "." + name + " twice");
    }
    params_.clear();
    returns_.clear();
    overloads_.clear();
  }

  void EnumLine(const std::string& line) {
    std::smatch m;
    if (line == "}") {
      inEnum_ = false;
      enumName_.clear();
      return;
    }
    if (std::regex_match(line, m, std::regex(R"~(  (?:(\w+)|\["([^"]+)"\]) = -?[0-9][0-9.e+-]*,)~"))) {
      file_.enums[enumName_].push_back(m[1].matched ? m[1].str() : m[2].str());
      return;
    }
    Error("not an enumeration value: " + line);
  }

  AnnotationFile& file_;
  int number_ = 0;
  std::string pendingClass_, pendingBase_;
  std::map<std::string, std::string> pendingFields_;
  bool pendingCallable_ = false;
  std::vector<std::pair<std::string, std::string>> params_;
  std::string returns_;
  std::vector<std::string> overloads_;
  std::string enumName_;
  bool inEnum_ = false;
};

}  // namespace

bool TypeNames(const std::string& type, std::set<std::string>& names) {
  TypeParser parser(type, names);
  return parser.ParseAll(true) && parser.rest().empty();
}

AnnotationFile ReadAnnotations(const std::string& text) {
  AnnotationFile file;
  Reader reader(file);
  std::stringstream in(text);
  int number = 0;
  for (std::string line; std::getline(in, line);) reader.Line(++number, line);
  reader.End();
  return file;
}

}  // namespace bind_test
