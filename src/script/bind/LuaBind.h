#pragma once
// The scripts' view of the shell's classes. The script host calls RegisterAll
// once after opening the VM's libraries; everything registered belongs to
// that VM (main thread only). Class tables appear under their full names
// ("Marlo.TCP.TcpClient", "Logger", ...); see BindCore.h for how members
// behave and bind/README.md for the list.

#include <lua.hpp>

#include <any>

namespace LuaFramework::bind {

// Registers every exposed class, enumeration and the registration hooks
// added with AddRegistration. A second call on the same VM does nothing.
void RegisterAll(lua_State* L);

// Pushes an object reference handed to a script call: engine objects (a
// kelvo::Handle<T> or T* of a registered engine class) as weak handles,
// plain objects (std::shared_ptr<T> of a registered class) by shared
// ownership. Returns false, pushing nothing, for a type it does not know.
bool PushObject(lua_State* L, const std::any& value);

// A registration step of a higher layer (the application core registers its
// classes this way); RegisterAll runs every added step after its own.
using Registration = void (*)(lua_State*);
void AddRegistration(Registration registration);

}  // namespace LuaFramework::bind
