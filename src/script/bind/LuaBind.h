#pragma once
// The scripts' view of the shell's classes. The script host calls RegisterAll
// once after opening the VM's libraries, with the list of registration steps
// its settings carry; everything registered belongs to that VM (main thread
// only). Class tables appear under their full names ("Marlo.TCP.TcpClient",
// "Logger", ...); see BindCore.h for how members behave and bind/README.md
// for the list.

#include <lua.hpp>

#include <any>
#include <string>
#include <utility>
#include <vector>

namespace LuaFramework::bind {

// A registration step: registers one area's classes in a VM.
using Registration = void (*)(lua_State*);
using Registrations = std::vector<Registration>;

// The binding's own areas (engine, net, log, res, voice, boot, ui, audio,
// toolkit), in the order they register. Higher layers append their steps to
// a copy of this list (the script host, then the application core).
const Registrations& BindingRegistrations();

// Runs every step of `registrations` in order. A second call on the same VM
// does nothing.
void RegisterAll(lua_State* L, const Registrations& registrations);

// Pushes an object reference handed to a script call: engine objects (a
// kelvo::Handle<T> or T* of a registered engine class) as weak handles,
// plain objects (std::shared_ptr<T> of a registered class) by shared
// ownership. Returns false, pushing nothing, for a type it does not know.
bool PushObject(lua_State* L, const std::any& value);

// What is registered, for API listings (editor annotations). Kinds are Lua
// kinds ("integer", "number", "boolean", "string", "function", "K[]", "K?")
// or the full name of a registered class.
struct MemberDescription {
  enum class Kind { Constructor, Method, StaticMethod, Property, StaticProperty, Listener };
  std::string name;
  Kind kind = Kind::Method;
  bool readOnly = false;
  // Methods: the parameter and result kinds of each overload (an object
  // method's first parameter is its object). Properties: valueKinds[0] the
  // value; listeners: the arguments their functions get.
  std::vector<std::vector<std::string>> parameterKinds;
  std::vector<std::vector<std::string>> resultKinds;
  std::vector<std::string> valueKinds;
  // Per overload, the names of the Lua arguments (an object method's object
  // not counted); empty where the registration gave none.
  std::vector<std::vector<std::string>> parameterNames;
};
struct ClassDescription {
  std::string fullName;
  std::string baseName;                    // empty without a registered base
  bool callable = false;                   // objects can be called (Instance)
  std::vector<MemberDescription> members;  // in the order they were registered
};
struct EnumDescription {
  std::string fullName;
  std::vector<std::pair<std::string, double>> values;
};
struct ApiDescription {
  std::vector<ClassDescription> classes;  // in the order they were registered
  std::vector<EnumDescription> enums;
};
// Empty when nothing is registered in this VM.
ApiDescription DescribeApi(lua_State* L);

}  // namespace LuaFramework::bind
