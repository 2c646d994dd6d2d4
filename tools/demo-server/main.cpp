// demo-server: the game server of the demo game and the end-to-end tests.
// Usage and protocol: PROTOCOL.md beside this file.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "server.h"
#include "server_log.h"

namespace {

volatile std::sig_atomic_t g_stopRequested = 0;

void RequestStop(int) { g_stopRequested = 1; }

constexpr const char* kUsage =
    "usage: demo-server [--host ADDRESS] [--port N] [--seed N] [--drop-after N]\n"
    "                   [--oversize] [--short-frame] [--stall] [--verbose]\n"
    "  --host ADDRESS  address to listen on (default 127.0.0.1; ::1 for IPv6)\n"
    "  --port N        port to listen on; 0 picks a free one (default 0)\n"
    "  --seed N        seed of the card shuffling (default: random)\n"
    "  --drop-after N  close each connection after N received frames\n"
    "  --oversize      answer the first request of a connection with a 65537-byte frame\n"
    "  --short-frame   send a frame of length 4 before the first reply of a connection\n"
    "  --stall         read requests but never answer\n"
    "  --verbose       log the command id of every frame (never keys or bodies)\n";

std::optional<unsigned long long> ParseNumber(std::string_view text, unsigned long long max) {
  if (text.empty() || text.size() > 20) return std::nullopt;
  unsigned long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const unsigned digit = static_cast<unsigned>(c - '0');
    if (value > (max - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// Fills `options`; false (after printing why) when the command line is wrong.
bool ParseArguments(int argc, char** argv, demo::ServerOptions& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    auto numberValue = [&](unsigned long long max) -> std::optional<unsigned long long> {
      if (i + 1 >= argc) return std::nullopt;
      return ParseNumber(argv[++i], max);
    };
    std::optional<unsigned long long> number;
    if (flag == "--help" || flag == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (flag == "--host" && i + 1 < argc) {
      options.host = argv[++i];
    } else if (flag == "--port" && (number = numberValue(65535))) {
      options.port = static_cast<std::uint16_t>(*number);
    } else if (flag == "--seed" && (number = numberValue(UINT64_MAX))) {
      options.seed = *number;
    } else if (flag == "--drop-after" && (number = numberValue(1000000000)) && *number > 0) {
      options.dropAfter = static_cast<long>(*number);
    } else if (flag == "--oversize") {
      options.oversize = true;
    } else if (flag == "--short-frame") {
      options.shortFrame = true;
    } else if (flag == "--stall") {
      options.stall = true;
    } else if (flag == "--verbose") {
      options.verbose = true;
    } else {
      std::fprintf(stderr, "demo-server: bad argument %s\n%s", argv[i], kUsage);
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  demo::ServerOptions options;
  if (!ParseArguments(argc, argv, options)) return 2;

  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGINT, RequestStop);
  std::signal(SIGTERM, RequestStop);

  demo::Server server(options);
  if (!server.Listen()) return 1;
  // The first line of standard output, for scripts and tests that start us on port 0.
  std::printf("listening on %u\n", static_cast<unsigned>(server.port()));
  std::fflush(stdout);
  demo::LogLine("listening on " + options.host + " port " + std::to_string(server.port()));
  server.Run(g_stopRequested);
  return 0;
}
