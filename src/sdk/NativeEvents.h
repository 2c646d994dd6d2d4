#pragma once
// The catalogue of native events: each "Method" that reaches
// "LuaAPI.Native.OnNotify" through the native-callback module, with the
// keys of its JSON text and who sends it. The API file the player writes
// (`shell --dump-lua-api`) carries it as a comment block.

#include <string>
#include <vector>

namespace Marlo::Sdk {

struct NativeEventInfo {
  const char* method;
  const char* keys;  // besides "Method"
  const char* from;
};

const std::vector<NativeEventInfo>& NativeEventCatalogue();
// The catalogue as Lua comment lines.
std::string NativeEventAnnotations();

}  // namespace Marlo::Sdk
