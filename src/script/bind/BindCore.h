#pragma once
// The binding core: how a C++ class becomes a Lua class table. A class's Lua
// surface is one chain of members:
//
//   Class<Marlo::TCP::InputPacket>(L, "Marlo.TCP.InputPacket")
//       .Base<Marlo::TCP::Packet>()
//       .Constructor<const Bytes&, bool>()
//       .Method("ReadInt", &InputPacket::ReadInt)
//       .Property("ErrorCode", getter, setter);
//
// What the scripts see:
// * the class table under its dotted name (namespaces as nested tables),
//   statics and `New` on it; instance members on objects (`obj:Method()`,
//   `obj.Field`, `obj.Field = v`); a read-only member refuses assignment;
// * overloads chosen by argument count and kinds (a whole number prefers an
//   integer parameter, any other number a floating one); none fitting is the
//   error "invalid arguments to method: <Class>.<Member>" ("ctor method" and
//   "<Class>.New" for constructors);
// * byte arrays as Lua strings both ways; non-const references to numbers and
//   strings are out parameters, returned after the result;
// * engine objects (kelvo::Object) as weak handles: a destroyed object gives
//   a Lua error naming the member, never a dangling pointer; plain objects by
//   shared ownership (a plain object handed over as a raw pointer is taken to
//   live for the whole process: the singletons);
// * listener lists (kelvo::Multicast) as fields: assigning a function adds it
//   once, assigning nil removes every function the scripts added; the shell's
//   own listeners stay. Reading such a field gives whether it has listeners.
//
// Every C++ exception thrown by a member becomes a Lua error
// "<Class>.<Member>: <what>" in exactly one place (ProtectedCall).
//
// The core is split by concern: BindRecords.h (class records, boxes,
// errors), BindConversions.h (values), BindOverloads.h (parameters and
// overloads), BindProperties.h, BindListeners.h, BindClass.h (the
// builder) and BindRoutines.h (routine handles). Registration files
// include this header.
//
// Threads: the Lua VM is only entered from the main thread; so is this.
// Ownership: everything registered belongs to the lua_State it was
// registered in and goes away with lua_close; listener functions the scripts
// added are removed from their lists when the VM closes.

#include "script/bind/BindClass.h"
#include "script/bind/BindConversions.h"
#include "script/bind/BindListeners.h"
#include "script/bind/BindOverloads.h"
#include "script/bind/BindProperties.h"
#include "script/bind/BindRecords.h"
#include "script/bind/BindRoutines.h"
