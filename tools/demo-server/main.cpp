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

// The signal handler writes this flag and Server::Run reads it on each pass of its loop. volatile
// sig_atomic_t is the type a handler may store to while the interrupted code reads it.
volatile std::sig_atomic_t g_stopRequested = 0;

void RequestStop(int) { g_stopRequested = 1; }

constexpr const char* kUsage =
    "usage: demo-server [--host ADDRESS] [--port N] [--seed N] [--drop-after N]\n"
    "                   [--oversize] [--short-frame] [--stall] [--verbose]\n"
    "  --host ADDRESS  address to listen on (default 127.0.0.1; ::1 for IPv6)\n"
    "  --port N        port to listen on; 0 picks a free one (default 0)\n"
    "  --seed N        seed of the card shuffling and the slot spins (default: random)\n"
    "  --drop-after N  close each connection after N received frames\n"
    "  --oversize      answer the first request of a connection with a 65537-byte frame\n"
    "  --short-frame   send a frame of length 4 before the first reply of a connection\n"
    "  --stall         read requests but never answer\n"
    "  --verbose       log the command id of every frame (never keys or bodies)\n";

// A decimal number of at most `max`; the reason it is refused otherwise.
std::string ParseNumber(std::string_view text, unsigned long long max, unsigned long long& out) {
  // Without this test an empty text would skip the loop and be accepted as 0.
  if (text.empty()) return "needs a number";
  unsigned long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return "needs a whole number of at least 0, not \"" + std::string(text) + "\"";
    const unsigned digit = static_cast<unsigned>(c - '0');
    // Tested before the multiplication, so value cannot wrap or pass max. With max 65535, "65535"
    // arrives here with value 6553 and digit 5: (65535 - 5) / 10 is 6553, so it is accepted. A
    // last digit of 6 gives 6552 and is refused. max must be at least 9, or max - digit could
    // wrap.
    if (value > (max - digit) / 10) return std::string(text) + " is too large (at most " + std::to_string(max) + ")";
    value = value * 10 + digit;
  }
  // Written only on success, so a refused text leaves the caller's number as it was.
  out = value;
  return {};
}

// Fills `options`; false (after printing why) when the command line is wrong.
bool ParseArguments(int argc, char** argv, demo::ServerOptions& options) {
  const auto refuse = [](const std::string& reason) {
    std::fprintf(stderr, "demo-server: %s\n(demo-server --help lists the options)\n", reason.c_str());
    return false;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    // An option that reads argv[++i] below must be named here, because the next line is what
    // proves that its value exists.
    const bool takesValue = flag == "--host" || flag == "--port" || flag == "--seed" || flag == "--drop-after";
    if (takesValue && i + 1 >= argc) return refuse(flag + " needs a value");
    unsigned long long number = 0;
    std::string reason;
    if (flag == "--help" || flag == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (flag == "--host") {
      options.host = argv[++i];
      if (options.host.empty()) return refuse("--host needs a non-empty address");
    } else if (flag == "--port") {
      // An empty reason means success. The limit of 65535 makes the cast to uint16_t lossless.
      if (!(reason = ParseNumber(argv[++i], 65535, number)).empty()) return refuse("--port " + reason);
      options.port = static_cast<std::uint16_t>(number);
    } else if (flag == "--seed") {
      if (!(reason = ParseNumber(argv[++i], UINT64_MAX, number)).empty()) return refuse("--seed " + reason);
      options.seed = number;
    } else if (flag == "--drop-after") {
      if (!(reason = ParseNumber(argv[++i], 1000000000, number)).empty()) return refuse("--drop-after " + reason);
      // In ServerOptions 0 stands for never, so it is not accepted as a count.
      if (number == 0) return refuse("--drop-after needs at least 1");
      options.dropAfter = static_cast<long>(number);
    } else if (flag == "--oversize") {
      options.oversize = true;
    } else if (flag == "--short-frame") {
      options.shortFrame = true;
    } else if (flag == "--stall") {
      options.stall = true;
    } else if (flag == "--verbose") {
      options.verbose = true;
    } else if (flag.rfind('-', 0) == 0) {
      return refuse("unknown option " + flag);
    } else {
      return refuse("unexpected argument " + flag);
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  demo::ServerOptions options;
  // The exit status is 2 for a wrong command line, 1 when Listen fails and 0 once Run returns.
  if (!ParseArguments(argc, argv, options)) return 2;

  // A write to a connection the peer has closed then fails with an error instead of ending the
  // process.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGINT, RequestStop);
  std::signal(SIGTERM, RequestStop);

  demo::Server server(options);
  if (!server.Listen()) return 1;
  // The first line of standard output, for scripts and tests that start us on port 0.
  std::printf("listening on %u\n", static_cast<unsigned>(server.port()));
  // A piped standard output is normally fully buffered, so without the flush a waiting script
  // would not see the port while Run is looping.
  std::fflush(stdout);
  demo::LogLine("listening on " + options.host + " port " + std::to_string(server.port()));
  server.Run(g_stopRequested);
  return 0;
}
