#pragma once
// Log lines go to standard error, one per call; standard output carries only
// the "listening on <port>" line. Never pass keys or decrypted bodies here.

#include <string_view>

namespace demo {

void LogLine(std::string_view message);

}  // namespace demo
