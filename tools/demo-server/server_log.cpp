/*
 * Prefixes the message, which needs no terminating null, and flushes at once.
 */
#include "server_log.h"

#include <cstdio>

namespace demo {

void LogLine(std::string_view message) {
  std::fprintf(stderr, "demo-server: %.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
}

}  // namespace demo
