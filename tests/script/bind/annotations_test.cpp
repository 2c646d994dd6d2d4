// The editor annotations written from the binding's description, read back
// twice: as Lua (the file must load and build every class table and
// function) and as annotations (every class and member appears, with the
// kinds the binding gives, and every type named is one the file declares).

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "annotation_reader.h"
#include "core/wrap_core.h"
#include "lua_vm.h"
#include "script/bind/LuaAnnotations.h"
#include "script/bind/LuaBind.h"
#include "support/temp_dir.h"

namespace {

using LuaFramework::bind::ApiDescription;
using LuaFramework::bind::ClassDescription;
using LuaFramework::bind::EnumDescription;
using LuaFramework::bind::MemberDescription;
using Kind = MemberDescription::Kind;

// Compares generated annotation text with the ApiDescription it came from. ExpectAnnotationsMatch
// parses the text with bind_test::ReadAnnotations, walks the described classes, members and
// enumerations, and collects a Lua path and an expected type for those it finds.
// LuaTypesAfterRunning then executes the same text and reports what each path became. The tests
// feed in the description of a live LuaVm or one built by hand; others look at parameter names, at
// the reader's own error reports and at writing the text to disk. The set below holds the type
// names accepted without a declaration in the text.
const std::set<std::string> kBuiltinTypes = {"nil",    "any",      "boolean", "integer", "number",
                                             "string", "function", "table",   "thread"};

// Runs the file in a bare VM (no classes registered) and gives the Lua type
// of each path after it ran, or the load/run error.
std::vector<std::string> LuaTypesAfterRunning(const std::string& text, const std::vector<std::string>& paths,
                                              std::string& error) {
  // A fresh state has just the standard libraries, so a class table found after the run must have
  // been made by the text itself.
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  std::vector<std::string> types;
  // The chunk runs only if it compiled, and either failure leaves its message on top of the stack.
  // The leading '=' makes Lua print the chunk name as given, so messages begin with shell_api.lua
  // and the line.
  if (luaL_loadbuffer(L, text.data(), text.size(), "=shell_api.lua") != 0 || lua_pcall(L, 0, 0, 0) != 0) {
    // The result stays empty in this case, so a caller has to look at the error before indexing
    // the types.
    error = lua_tostring(L, -1);
  } else {
    for (const std::string& path : paths) {
      // For the path A["end"] the chunk is: return type(A["end"]). Indexing a parent that does not
      // exist raises an error, which the protected call turns into an entry.
      const std::string chunk = "return type(" + path + ")";
      if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
        // A failed path still gets an entry, which keeps the types index for index in step with
        // the paths.
        types.push_back(std::string("error: ") + lua_tostring(L, -1));
      } else {
        types.push_back(lua_tostring(L, -1));
      }
      // Drops the result or the error message, so the next path starts with an empty stack.
      lua_settop(L, 0);
    }
  }
  // The strings were copied into std::string before this point; pointers from lua_tostring do not
  // outlive the state.
  lua_close(L);
  return types;
}

// The type names a description kind stands for: "Marlo.TCP.Packet[]" and
// "string?" name Marlo.TCP.Packet and string.
std::string BaseKind(std::string kind) {
  while (kind.ends_with("[]") || kind.ends_with("?")) kind.erase(kind.size() - (kind.ends_with("?") ? 1 : 2));
  // Suffixes come off from the right, one per round: "string?[]" becomes "string?" and then
  // "string".
  return kind;
}

// The remaining kinds, properties and listeners, are looked up among the annotated fields instead.
bool IsFunctionMember(const MemberDescription& member) {
  return member.kind == Kind::Constructor || member.kind == Kind::Method || member.kind == Kind::StaticMethod;
}

std::string MemberPath(const ClassDescription& cls, const MemberDescription& member) {
  return cls.fullName + "[\"" + member.name + "\"]";
}

// Checks `text` against `api`, both ways; failures name class and member.
void ExpectAnnotationsMatch(const ApiDescription& api, const std::string& text) {
  const bind_test::AnnotationFile file = bind_test::ReadAnnotations(text);
  EXPECT_TRUE(file.meta) << "no ---@meta line";
  // Reader errors are reported without stopping, so one bad line does not hide the mismatches
  // found below.
  for (const std::string& error : file.errors) ADD_FAILURE() << error;

  // These two lists grow together: entry i of one is the type wanted for entry i of the other.
  // Every push to one needs a push to the other.
  std::vector<std::string> paths;
  std::vector<std::string> expected;
  for (const ClassDescription& cls : api.classes) {
    SCOPED_TRACE(cls.fullName);
    // Queued before the lookup, so a class without an annotation still has its Lua table checked.
    paths.push_back(cls.fullName);
    expected.push_back("table");
    const auto found = file.classes.find(cls.fullName);
    if (found == file.classes.end()) {
      ADD_FAILURE() << "class missing";
      continue;
    }
    const bind_test::AnnotatedClass& annotated = found->second;
    EXPECT_EQ(annotated.base, cls.baseName);
    EXPECT_EQ(annotated.callable, cls.callable);
    for (const MemberDescription& member : cls.members) {
      SCOPED_TRACE(member.name);
      // What the annotation names is gathered here and what the description demands in the next
      // list; the two are compared once the member has been read.
      std::set<std::string> names;
      std::vector<std::string> kinds = member.valueKinds;
      if (IsFunctionMember(member)) {
        const auto function = annotated.functions.find(member.name);
        if (function == annotated.functions.end()) {
          ADD_FAILURE() << "function missing";
          continue;
        }
        const bind_test::AnnotatedFunction& f = function->second;
        paths.push_back(MemberPath(cls, member));
        expected.push_back("function");
        EXPECT_EQ(f.colon, member.kind == Kind::Method) << "an object method is defined with ':', a static with '.'";
        // Guards the index 0 used below. A failed ASSERT leaves this helper, not the test that
        // called it.
        ASSERT_FALSE(member.parameterKinds.empty());
        // The description lists the object as a method's first parameter, while a ':' definition
        // leaves it unwritten. Kinds {"A", "integer"} therefore mean one written parameter plus
        // one for self.
        const std::size_t self = member.kind == Kind::Method ? 1 : 0;
        EXPECT_EQ(f.parameters.size() + self, member.parameterKinds[0].size()) << "parameters of the first overload";
        // The function definition itself stands for the first overload, so a constructor with two
        // overloads needs one ---@overload line.
        EXPECT_EQ(f.overloads.size() + 1, member.parameterKinds.size()) << "one ---@overload per further overload";
        EXPECT_EQ(f.returns.size(), member.resultKinds[0].size()) << "one ---@return per result";
        for (const auto& type : f.paramTypes) bind_test::TypeNames(type, names);
        for (const auto& type : f.returns) bind_test::TypeNames(type, names);
        for (const auto& overload : f.overloads) {
          bind_test::TypeNames(overload, names);
          // An overload is written as a function type, which has no ':' form, so the object has to
          // appear as an explicit self parameter.
          EXPECT_EQ(overload.find("self: ") != std::string::npos, member.kind == Kind::Method) << overload;
        }
        // Kinds of all overloads are gathered, not just the first. Parameter and result lists are
        // read with the same index, so a description must give one result list per parameter list.
        for (std::size_t i = 0; i < member.parameterKinds.size(); ++i) {
          kinds.insert(kinds.end(), member.parameterKinds[i].begin() + static_cast<long>(self),
                       member.parameterKinds[i].end());
          kinds.insert(kinds.end(), member.resultKinds[i].begin(), member.resultKinds[i].end());
        }
      } else {
        const auto field = annotated.fields.find(member.name);
        if (field == annotated.fields.end()) {
          ADD_FAILURE() << "field missing";
          continue;
        }
        bind_test::TypeNames(field->second, names);
        if (member.kind == Kind::Listener) {
          EXPECT_NE(field->second.find("fun("), std::string::npos) << "a listener takes functions: " << field->second;
        }
      }
      for (const std::string& kind : kinds) {
        // This direction finds kinds that the annotation leaves out; a surplus type name is not
        // reported here. A kind such as "A.B[]" is looked up as "A.B".
        EXPECT_EQ(names.count(BaseKind(kind)), 1u) << "kind " << kind << " is not in the annotation";
      }
    }
  }
  for (const EnumDescription& e : api.enums) {
    const auto found = file.enums.find(e.fullName);
    if (found == file.enums.end()) {
      ADD_FAILURE() << "enumeration missing: " << e.fullName;
      continue;
    }
    // Compared as a sequence, so the order of the names counts too. The numeric values are not
    // compared.
    std::vector<std::string> names;
    for (const auto& value : e.values) names.push_back(value.first);
    EXPECT_EQ(found->second, names) << e.fullName;
    paths.push_back(e.fullName);
    expected.push_back("table");
  }
  // Each described class was looked up above, so with equal counts there is no room for an extra
  // one.
  EXPECT_EQ(file.classes.size(), api.classes.size()) << "classes the binding does not have";

  // Catches a misspelt or undeclared type anywhere in the text, even where no member check asked
  // for it.
  for (const auto& [name, line] : file.referencedTypes) {
    const bool known = kBuiltinTypes.count(name) || file.classes.count(name) || file.enums.count(name);
    EXPECT_TRUE(known) << "line " << line << " names the unknown type " << name;
  }

  std::string error;
  const std::vector<std::string> types = LuaTypesAfterRunning(text, paths, error);
  // Has to stop here on failure: the types are then empty and the loop below would index past
  // their end.
  ASSERT_EQ(error, "") << "the file is not valid Lua";
  for (std::size_t i = 0; i < paths.size(); ++i)
    EXPECT_EQ(types[i], expected[i]) << paths[i] << " after running the file";
}

TEST(LuaApiAnnotations, TheWholeScriptSurfaceReadsBack) {
  bind_test::LuaVm vm;
  const ApiDescription api = LuaFramework::bind::DescribeApi(vm.L());
  ASSERT_FALSE(api.classes.empty());
  bool hasCore = false, hasTcp = false;
  for (const auto& cls : api.classes) {
    hasCore = hasCore || cls.fullName == "LuaFramework.AppConst";
    hasTcp = hasTcp || cls.fullName == "Marlo.TCP.TcpClient";
  }
  // Without this guard a VM that registered only part of the surface would give a short
  // description, and the match would pass on that.
  ASSERT_TRUE(hasCore && hasTcp) << "the fixture lacks the classes this test is about";
  ExpectAnnotationsMatch(api, LuaFramework::bind::LuaApiAnnotations(api));
}

TEST(LuaApiAnnotations, ParametersCarryTheirRegisteredNames) {
  bind_test::LuaVm vm;
  // The search covers the whole text, so a fragment may match anywhere. The first one spans two
  // lines and so also fixes the order and the types of the two parameters.
  const std::string text = LuaFramework::bind::LuaApiAnnotations(LuaFramework::bind::DescribeApi(vm.L()));
  for (const char* expected :
       {"---@param serverIP string\n---@param serverPort integer\n",
        "function Marlo.TCP.TcpClient:connectWithIP(serverIP, serverPort) end",
        "function InputManager:RegisterKey(key, luaEvtID) end",
        "---@overload fun(input: string, isProtoBuf: boolean): Marlo.TCP.InputPacket",
        "function Vector3.Distance(a, b) end", "function TweenUtil.RotationXWD(go, x1, x2, duration, delay) end",
        "---@overload fun(length: integer, byteData: string): VoiceData"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
  }
}

// "(arg1: ...", ", arg2)" and the like: a parameter the registration left
// without a name.
bool HasNumberedParameter(const std::string& line) {
  // Restarts one character after each hit, so a later "arg" on the same line is still examined.
  for (std::size_t at = line.find("arg"); at != std::string::npos; at = line.find("arg", at + 1)) {
    // The name must start right after "(" or ", ", which keeps the tail of a longer name such as
    // myarg1 from counting.
    const bool opens = at > 0 && (line[at - 1] == '(' || (at > 1 && line.compare(at - 2, 2, ", ") == 0));
    std::size_t end = at + 3;
    while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end])) != 0) ++end;
    // Needs at least one digit and then a closing mark: "(arg1: integer" counts, "(args)" and
    // "(arg1x)" do not.
    const bool numbered = end > at + 3 && end < line.size() && std::strchr(":,)", line[end]) != nullptr;
    if (opens && numbered) return true;
  }
  return false;
}

// A game author's editor shows the names: no function, overload or listener
// of the surface falls back to numbered parameters.
TEST(LuaApiAnnotations, EveryFunctionNamesItsParameters) {
  bind_test::LuaVm vm;
  const std::string text = LuaFramework::bind::LuaApiAnnotations(LuaFramework::bind::DescribeApi(vm.L()));
  std::istringstream lines(text);
  std::string line;
  // Counts the lines examined, so that the test cannot pass by matching none.
  int checked = 0;
  while (std::getline(lines, line)) {
    const bool function = line.rfind("function ", 0) == 0 || line.rfind("---@overload ", 0) == 0;
    // A listener is recognised by a function type standing as an alternative in the field's union;
    // a plain field is skipped.
    const bool listener = line.rfind("---@field ", 0) == 0 && line.find("|fun(") != std::string::npos;
    if (!function && !listener) continue;
    ++checked;
    EXPECT_FALSE(HasNumberedParameter(line)) << line;
  }
  EXPECT_GT(checked, 300) << "the listing has far fewer functions than the surface";
}

// Names and kinds the real surface does not have (yet): a class inside a
// class registered before it, a member named like a Lua keyword, optional
// arrays, an enumeration inside a namespace with a fraction.
TEST(LuaApiAnnotations, AwkwardNamesAndKindsStayValid) {
  ApiDescription api;
  // The first parameter kind is the object itself, so the text has to show a single parameter. The
  // result kind needs both suffixes removed before it can be found.
  MemberDescription keyword{"end", Kind::Method, false, {{"A", "integer"}}, {{"string?[]"}}, {}, {}};
  MemberDescription ctor{"New", Kind::Constructor, false, {{}, {"number"}}, {{"A.B"}, {"A.B"}}, {}, {}};
  MemberDescription field{"items", Kind::Property, true, {}, {}, {"A.B[]"}, {}};
  MemberDescription listener{"OnDone", Kind::Listener, false, {}, {}, {"string", "Game.Mode"}, {}};
  MemberDescription staticField{"Count", Kind::StaticProperty, false, {}, {}, {"integer?"}, {}};
  // Listed ahead of its parent A, which is also its base. The text must have a table for A before
  // A.B is assigned and must not replace it later, or the path A.B would no longer give a table.
  api.classes.push_back({"A.B", "A", false, {ctor, field}});
  api.classes.push_back({"A", "", true, {keyword, listener, staticField}});
  // No class is called Game, so the text has to create that table for the enumeration.
  api.enums.push_back({"Game.Mode", {{"Solo", 0}, {"Half", 0.5}, {"end", -1}}});
  const std::string text = LuaFramework::bind::LuaApiAnnotations(api);
  ExpectAnnotationsMatch(api, text);
}

// The reader is only worth its checks if it refuses what an editor would.
TEST(LuaApiAnnotations, TheReaderCatchesBrokenFiles) {
  struct Case {
    std::string text;
    std::string error;  // expected in the reader's errors, or "" for an unknown type
    std::string unknownType;
  };
  // Each text opens with ---@meta, so the reported error comes from the lines after it.
  const std::vector<Case> cases = {
      {"---@meta\n---@class A\n---@field x Missing\nA = {}\n", "", "Missing"},
      {"---@meta\n---@class A\nB = {}\n", "is not the annotated class", ""},
      {"---@meta\n---@class A\nA = {}\n---@param arg1 integer\nfunction A.f(other) end\n", "are not its parameters",
       ""},
      {"---@meta\n---@class A\nA = {}\n---@return integer\n", "function annotations before", ""},
      {"---@meta\nfunction A.f() end\n", "no class declared before it", ""},
      {"---@meta\n---@class A\n---@field x fun(arg1\nA = {}\n", "does not parse", ""},
      {"---@meta\n---@clas A\n", "unknown annotation", ""},
      {"---@meta\nA.x = 3\n", "not understood", ""},
  };
  for (const Case& c : cases) {
    const bind_test::AnnotationFile file = bind_test::ReadAnnotations(c.text);
    std::string errors;
    for (const auto& e : file.errors) errors += e + "\n";
    if (!c.error.empty()) {
      EXPECT_NE(errors.find(c.error), std::string::npos) << c.text << "gave:\n" << errors;
    } else {
      // An unknown type is not an error to the reader. It is only listed among the referenced
      // types, and ExpectAnnotationsMatch depends on that list to notice it.
      EXPECT_EQ(errors, "") << c.text;
      EXPECT_EQ(file.referencedTypes.count(c.unknownType), 1u) << c.text;
      EXPECT_EQ(file.classes.count(c.unknownType), 0u);
    }
  }
}

TEST(LuaApiAnnotations, TheFileIsWrittenIntoItsFolderOrRefusedWithTheReason) {
  testing_support::TempDir folder;
  ApiDescription api;
  api.classes.push_back({"A", "", false, {}});
  // The temporary stream closes at the end of the statement, leaving an ordinary file where a
  // folder will be asked for.
  std::ofstream(folder / "a-file") << "x";

  // The folder does not exist yet, so the call has to create it. An empty string means success;
  // otherwise the text is the reason.
  EXPECT_EQ(LuaFramework::bind::WriteLuaApiFile(api, folder / "new"), "");
  std::ifstream written(folder / "new" / LuaFramework::bind::kLuaApiFileName);
  std::stringstream content;
  content << written.rdbuf();
  EXPECT_EQ(content.str(), LuaFramework::bind::LuaApiAnnotations(api));
  const auto entries =
      std::distance(std::filesystem::directory_iterator(folder / "new"), std::filesystem::directory_iterator());
  EXPECT_EQ(entries, 1) << "a temporary file was left behind";

  EXPECT_NE(LuaFramework::bind::WriteLuaApiFile(api, folder / "a-file").find("not a folder"), std::string::npos);
  // One missing level is created, as above, but two are refused, and the refusal must not leave
  // the upper one behind.
  EXPECT_NE(LuaFramework::bind::WriteLuaApiFile(api, folder / "missing" / "deeper").find("cannot be created"),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}

}  // namespace
