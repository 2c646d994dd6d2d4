#pragma once
// A small reader of the editor annotation files ("---@meta", "---@class",
// "---@field", "---@param", "---@return", "---@overload", "---@enum"), as an
// editor's language server reads them: every line must be understood, every
// annotation must belong to the class or function after it, and the names
// and types it finds are collected for the tests to compare.

#include <map>
#include <set>
#include <string>
#include <vector>

namespace bind_test {

struct AnnotatedFunction {
  bool colon = false;                   // defined as a method (self implied)
  std::vector<std::string> parameters;  // the names in the definition
  std::vector<std::string> paramTypes;  // from ---@param, in order
  std::vector<std::string> returns;     // one type per ---@return line
  std::vector<std::string> overloads;   // each ---@overload fun(...) type
};

struct AnnotatedClass {
  std::string base;
  bool callable = false;                               // an ---@overload on the class itself
  std::map<std::string, std::string> fields;           // name -> type text
  std::map<std::string, AnnotatedFunction> functions;  // by member name
};

struct AnnotationFile {
  bool meta = false;
  std::map<std::string, AnnotatedClass> classes;
  std::map<std::string, std::vector<std::string>> enums;  // name -> value names
  std::set<std::string> namespaces;
  // Every name a type refers to ("integer", "Marlo.TCP.InputPacket", ...),
  // with the line it was seen on.
  std::map<std::string, int> referencedTypes;
  std::vector<std::string> errors;  // "line N: ..." for what does not read
};

AnnotationFile ReadAnnotations(const std::string& text);

// The type names of one type text ("boolean|nil|fun(arg1: X): Y" gives
// boolean, nil, X, Y); false when it does not parse.
bool TypeNames(const std::string& type, std::set<std::string>& names);

}  // namespace bind_test
