#pragma once
// The Lua halves of the Lua libraries the shell links (LuaSocket's "socket",
// "socket.url", "socket.http", ..., "ltn12", "mime"; LPeg's "re"), compiled
// into the shell from the Debian packages' files, so `require` finds them
// without any file in the game folder. The script host puts each into
// package.preload.

#include <cstddef>
#include <span>

namespace LuaFramework {

struct EmbeddedLuaModule {
  const char* name;    // the module name `require` takes ("socket.url")
  const char* source;  // the file it was taken from, for chunk names
  const unsigned char* text;
  std::size_t size;
};

std::span<const EmbeddedLuaModule> EmbeddedLuaModules();

}  // namespace LuaFramework
