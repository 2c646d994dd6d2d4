#include "script/bind/LuaAnnotations.h"

#include "sdk/NativeEvents.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <set>
#include <sstream>
#include <system_error>
#include <vector>

#include "engine/fs/fs.h"

namespace LuaFramework::bind {

namespace {

using Kind = MemberDescription::Kind;

bool IsKeyword(const std::string& word) {
  static const std::set<std::string> keywords = {"and",      "break",  "do",   "else", "elseif", "end",  "false", "for",
                                                 "function", "goto",   "if",   "in",   "local",  "nil",  "not",   "or",
                                                 "repeat",   "return", "then", "true", "until",  "while"};
  return keywords.count(word) != 0;
}

bool IsIdentifier(const std::string& word) {
  if (word.empty() || std::isdigit(static_cast<unsigned char>(word[0]))) return false;
  for (char c : word) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  }
  return !IsKeyword(word);
}

// "a.b" + "c": "a.b.c", or a["c"] when c is no Lua name.
std::string Path(const std::string& table, const std::string& member) {
  return IsIdentifier(member) ? table + "." + member : table + "[\"" + member + "\"]";
}

// A kind of the description as an annotation type: "K?" is "K|nil", and an
// array of such is "(K|nil)[]".
std::string Type(const std::string& kind) {
  if (kind.size() > 2 && kind.ends_with("[]")) {
    const std::string element = Type(kind.substr(0, kind.size() - 2));
    return (element.find('|') != std::string::npos ? "(" + element + ")" : element) + "[]";
  }
  if (kind.size() > 1 && kind.ends_with("?")) return Type(kind.substr(0, kind.size() - 1)) + "|nil";
  return kind;
}

// The registered name of a parameter, or "arg<n>" where none was given.
std::string ParameterName(const MemberDescription& member, std::size_t overload, std::size_t index) {
  if (overload < member.parameterNames.size() && index < member.parameterNames[overload].size()) {
    const std::string& name = member.parameterNames[overload][index];
    if (IsIdentifier(name)) return name;
  }
  return "arg" + std::to_string(index + 1);
}

// An object method's first parameter is its object: left out here.
std::vector<std::string> Parameters(const MemberDescription& member, std::size_t overload) {
  std::vector<std::string> kinds = member.parameterKinds[overload];
  if (member.kind == Kind::Method && !kinds.empty()) kinds.erase(kinds.begin());
  return kinds;
}

std::string Results(const std::vector<std::string>& kinds) {
  std::string text;
  for (const std::string& kind : kinds) text += (text.empty() ? "" : ", ") + Type(kind);
  return text;
}

// fun(self: C, arg1: K, ...): R
std::string FunctionType(const std::string& selfType, const MemberDescription& member, std::size_t overload,
                         const std::vector<std::string>& parameters, const std::vector<std::string>& results) {
  std::string text = "fun(";
  bool first = true;
  if (!selfType.empty()) {
    text += "self: " + selfType;
    first = false;
  }
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    text += (first ? "" : ", ") + ParameterName(member, overload, i) + ": " + Type(parameters[i]);
    first = false;
  }
  text += ")";
  if (!results.empty()) text += ": " + Results(results);
  return text;
}

void WriteFunction(std::ostream& out, const ClassDescription& cls, const MemberDescription& member) {
  if (member.parameterKinds.empty()) return;
  const bool method = member.kind == Kind::Method;
  const std::vector<std::string> parameters = Parameters(member, 0);
  if (member.kind == Kind::Constructor) out << "---Constructor of " << cls.fullName << ".\n";
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    out << "---@param " << ParameterName(member, 0, i) << " " << Type(parameters[i]) << "\n";
  }
  for (const std::string& result : member.resultKinds[0]) out << "---@return " << Type(result) << "\n";
  for (std::size_t overload = 1; overload < member.parameterKinds.size(); ++overload) {
    out << "---@overload "
        << FunctionType(method ? cls.fullName : "", member, overload, Parameters(member, overload),
                        member.resultKinds[overload])
        << "\n";
  }
  std::string names;
  for (std::size_t i = 0; i < parameters.size(); ++i) names += (i ? ", " : "") + ParameterName(member, 0, i);
  if (method && IsIdentifier(member.name)) {
    out << "function " << cls.fullName << ":" << member.name << "(" << names << ") end\n\n";
  } else if (!method && IsIdentifier(member.name)) {
    out << "function " << cls.fullName << "." << member.name << "(" << names << ") end\n\n";
  } else {
    out << Path(cls.fullName, member.name) << " = function(" << (method ? "self" : "")
        << (method && !names.empty() ? ", " : "") << names << ") end\n\n";
  }
}

std::string FieldLine(const MemberDescription& member) {
  const std::string value = member.valueKinds.empty() ? "any" : Type(member.valueKinds[0]);
  if (member.kind == Kind::Listener) {
    // Assigning a function adds it to the list, nil takes the scripts'
    // functions off; reading tells whether the list has listeners.
    std::string arguments;
    for (std::size_t i = 0; i < member.valueKinds.size(); ++i) {
      arguments += (i ? ", " : "") + ParameterName(member, 0, i) + ": " + Type(member.valueKinds[i]);
    }
    return "---@field " + member.name + " boolean|nil|fun(" + arguments +
           ") listeners: assign a function to add it, nil to remove the scripts' functions; reads whether any are "
           "set\n";
  }
  std::string line = "---@field " + member.name + " " + value;
  if (member.readOnly) line += " read-only";
  if (member.kind == Kind::StaticProperty) line += member.readOnly ? ", on the class" : " on the class";
  return line + "\n";
}

// Every "a", "a.b" above a full name, for the namespace tables.
void AddNamespaces(const std::string& fullName, std::vector<std::string>& namespaces, std::set<std::string>& seen) {
  for (std::size_t dot = fullName.find('.'); dot != std::string::npos; dot = fullName.find('.', dot + 1)) {
    const std::string prefix = fullName.substr(0, dot);
    if (seen.insert(prefix).second) namespaces.push_back(prefix);
  }
}

int Depth(const std::string& fullName) { return static_cast<int>(std::count(fullName.begin(), fullName.end(), '.')); }

void WriteClass(std::ostream& out, const ClassDescription& cls) {
  out << "---@class " << cls.fullName;
  if (!cls.baseName.empty()) out << " : " << cls.baseName;
  out << "\n";
  for (const MemberDescription& member : cls.members) {
    if (member.kind == Kind::Property || member.kind == Kind::StaticProperty || member.kind == Kind::Listener) {
      out << FieldLine(member);
    }
  }
  if (cls.callable) out << "---@overload fun(): " << cls.fullName << "\n";
  out << cls.fullName << " = {}\n\n";
  for (const MemberDescription& member : cls.members) {
    if (member.kind == Kind::Constructor || member.kind == Kind::Method || member.kind == Kind::StaticMethod) {
      WriteFunction(out, cls, member);
    }
  }
}

void WriteEnum(std::ostream& out, const EnumDescription& e) {
  out << "---@enum " << e.fullName << "\n" << e.fullName << " = {\n";
  for (const auto& [name, value] : e.values) {
    std::ostringstream number;
    number.precision(17);
    number << value;
    out << "  " << (IsIdentifier(name) ? name : "[\"" + name + "\"]") << " = " << number.str() << ",\n";
  }
  out << "}\n\n";
}

}  // namespace

std::string LuaApiAnnotations(const ApiDescription& api) {
  std::ostringstream out;
  out << "---@meta\n"
         "-- The shell's classes as the scripts see them, for script editors (the Lua\n"
         "-- language server). Written by `shell --dump-lua-api DIR`; do not edit.\n"
         "-- Statics are on the class table and reachable from objects with '.';\n"
         "-- constructors are New; enumerations are tables of numbers.\n\n";
  // Tables are made outside in, so that "A.B" is not lost when "A" is a
  // class too; a name that is a class or an enumeration is no namespace.
  std::set<std::string> declared;
  for (const ClassDescription& cls : api.classes) declared.insert(cls.fullName);
  for (const EnumDescription& e : api.enums) declared.insert(e.fullName);
  std::vector<std::string> namespaces;
  std::set<std::string> seen = declared;
  for (const ClassDescription& cls : api.classes) AddNamespaces(cls.fullName, namespaces, seen);
  for (const EnumDescription& e : api.enums) AddNamespaces(e.fullName, namespaces, seen);

  struct Entry {
    int depth;
    std::function<void()> write;
  };
  std::vector<Entry> entries;
  for (const std::string& name : namespaces) {
    entries.push_back({Depth(name), [&out, &name] { out << name << " = " << name << " or {}\n\n"; }});
  }
  for (const ClassDescription& cls : api.classes)
    entries.push_back({Depth(cls.fullName), [&out, &cls] { WriteClass(out, cls); }});
  for (const EnumDescription& e : api.enums) entries.push_back({Depth(e.fullName), [&out, &e] { WriteEnum(out, e); }});
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.depth < b.depth; });
  for (const Entry& entry : entries) entry.write();
  out << Marlo::Sdk::NativeEventAnnotations();
  return out.str();
}

std::string WriteLuaApiFile(const ApiDescription& api, const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (fs::exists(folder, error) && !fs::is_directory(folder, error)) return folder.string() + ": not a folder";
  if (!fs::exists(folder, error) && !fs::create_directory(folder, error)) {
    return folder.string() + ": cannot be created (" + error.message() + ")";
  }
  const fs::path file = folder / kLuaApiFileName;
  std::string why;
  if (!kelvo::fs::AtomicReplace(file, LuaApiAnnotations(api), &why))
    return file.string() + ": cannot be written (" + why + ")";
  return {};
}

}  // namespace LuaFramework::bind
