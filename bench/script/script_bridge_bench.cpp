// Received packets into LuaAPI.Tcp.OnSocket, next to a LuaJIT + LuaSocket
// loop that reads the stream, splits frames in Lua and calls a handler (what
// scripts do without a framed transport). One run, both sides against the
// same loopback sender; the figure is the ratio of their frame rates.
//
// Usage: script_bridge_bench [--quick] [--help]

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "base/IGameModule.h"
#include "engine/log/log.h"
#include "net/tcp/TcpClient.h"
#include "script/LuaModule.h"
#include "script/NetModule.h"

namespace {

using Clock = std::chrono::steady_clock;

// Exits without unwinding the caller's locals, so a failure raised while a sender thread is still
// joinable ends the process without running that std::thread's destructor, which would call
// std::terminate.
[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "script_bridge_bench: %s\n", why.c_str());
  std::exit(1);
}

// The zeroed address leaves the port at 0, so the kernel picks a free one and getsockname reads it
// back for the caller. Because listen() has run before this returns, a client may connect before
// the sender thread reaches accept4; the connection waits in the backlog.
int Listen(int& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 1) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    Fail("cannot listen on loopback");
  }
  port = ntohs(address.sin_port);
  return fd;
}

// All frames of a run in one buffer: 4-byte length, command 3, index, mark 0,
// error 0, body.
std::string Frames(int count, std::size_t bodySize) {
  std::string frames;
  frames.reserve(static_cast<std::size_t>(count) * (14 + bodySize));
  for (int i = 0; i < count; ++i) {
    // The length counts what follows the 4-byte prefix: 10 header bytes plus the body. With a
    // 64-byte body it is 74 and the whole frame takes 78 bytes.
    const std::uint32_t length = static_cast<std::uint32_t>(10 + bodySize);
    // Fields are little-endian. For a 60 KB body the length is 61450, written as 10, 240, 0, 0.
    // The index keeps only the low 16 bits of i, so it wraps to 0 at frame 65536, which the
    // 400000-frame case passes several times.
    const std::uint8_t header[14] = {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
                                     static_cast<std::uint8_t>(length >> 16), static_cast<std::uint8_t>(length >> 24),
                                     3, 0, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8), 0, 0, 0, 0, 0, 0};
    frames.append(reinterpret_cast<const char*>(header), sizeof header);
    frames.append(bodySize, static_cast<char>('a' + i % 26));
  }
  return frames;
}

// Accepts one connection and writes `frames` to it as fast as it is taken.
std::thread Sender(int listenFd, const std::string& frames) {
  // The thread holds `frames` by reference, so the caller must keep the string alive and join
  // before it goes out of scope.
  return std::thread([listenFd, &frames] {
    // Gives up after 10 seconds without a connection, so that a client that never arrives cannot
    // block the caller's join forever.
    pollfd waiting{listenFd, POLLIN, 0};
    if (::poll(&waiting, 1, 10000) != 1) return;
    const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    std::size_t sent = 0;
    while (fd >= 0 && sent < frames.size()) {
      // send may take only part of the buffer, hence the running offset. MSG_NOSIGNAL turns a peer
      // that has already closed into an error return instead of a SIGPIPE that would end the
      // benchmark.
      const ssize_t n = ::send(fd, frames.data() + sent, frames.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    // Half-closes to signal the end of the stream, then reads until the peer closes too. Closing
    // with unread input could reset the connection and lose frames still on their way. The thread
    // therefore ends only once the client has closed, so clients must disconnect before the join.
    if (fd >= 0) {
      ::shutdown(fd, SHUT_WR);
      char drain[256];
      while (::recv(fd, drain, sizeof drain, 0) > 0) {
      }
      ::close(fd);
    }
  });
}

// The registry of the shell run: the script host and the network bridge.
class Registry : public Marlo::IGameModuleManager {
 public:
  bool AddModule(std::unique_ptr<Marlo::IGameModule> module) override {
    modules.push_back(std::move(module));
    return true;
  }
  void RemoveModule(const std::string&) override {}
  void RemoveAllModules() override {
    // Every module is released before the first is destroyed, so FindModule still works during
    // each OnRelease.
    for (auto& module : modules) module->OnRelease();
    modules.clear();
  }
  Marlo::IGameModule* FindModule(const std::string& name) const override {
    for (const auto& module : modules) {
      if (module->Name() == name) return module.get();
    }
    return nullptr;
  }
  bool HasModule(const std::string& name) const override { return FindModule(name) != nullptr; }
  int ModuleCount() const override { return static_cast<int>(modules.size()); }
  std::vector<std::unique_ptr<Marlo::IGameModule>> modules;
};

constexpr const char* kHandler = R"(
count, bytes = 0, 0
LuaAPI = {Tcp = {}}
function LuaAPI.Tcp.OnSocket(cmd, err, body)
  count = count + 1
  bytes = bytes + #body
end
)";

// A global that is missing or not a number reads as 0. The pop keeps the stack level, which
// matters because the receive loop calls this on every pass.
double GlobalNumber(lua_State* L, const char* name) {
  lua_getglobal(L, name);
  const double value = lua_tonumber(L, -1);
  lua_pop(L, 1);
  return value;
}

// Frames per second through the shell: transport, TickClient, the bridge, OnSocket.
double ShellRate(int count, std::size_t bodySize) {
  const std::string frames = Frames(count, bodySize);
  int port = 0;
  const int listenFd = Listen(port);
  Registry registry;
  registry.AddModule(std::make_unique<LuaFramework::LuaModule>());
  registry.AddModule(std::make_unique<LuaFramework::NetModule>());
  auto* host = dynamic_cast<LuaFramework::LuaModule*>(registry.FindModule("LuaModule"));
  if (luaL_dostring(host->lua, kHandler) != 0) Fail(lua_tostring(host->lua, -1));
  // Runs after both modules are registered and the handler is loaded, so a lookup through the
  // registry finds the script host.
  registry.FindModule("NetModule")->Initialize(&registry);
  // The clock starts before the thread and the connection, so their setup counts towards the time,
  // as it does in LuaSocketRate; building the frames does not.
  const auto start = Clock::now();
  std::thread sender = Sender(listenFd, frames);
  auto* tcp = Marlo::TCP::TcpClient::getInstance();
  tcp->connectWithIP("127.0.0.1", port);
  // Bounds the loop if frames go missing: after 60 seconds it ends with a short count, and the
  // check below fails the run.
  const auto deadline = start + std::chrono::seconds(60);
  while (GlobalNumber(host->lua, "count") < count && Clock::now() < deadline) tcp->TickClient();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const double seen = GlobalNumber(host->lua, "count");
  const double bytes = GlobalNumber(host->lua, "bytes");
  // Must come before the join, since the sender waits for this side to close.
  tcp->disConnect();
  sender.join();
  ::close(listenFd);
  registry.RemoveAllModules();
  // Comparing doubles exactly is sound here: both totals are whole numbers far below 2^53, the
  // largest being 20000 * 61440 = 1228800000 bytes.
  if (seen != count || bytes != static_cast<double>(count) * static_cast<double>(bodySize))
    Fail("the shell delivered " + std::to_string(seen) + " of " + std::to_string(count) + " frames");
  return count / seconds;
}

// The same in Lua: LuaSocket reads, the script splits frames and calls the handler.
constexpr const char* kLuaLoop = R"(
local socket = require "socket.core"
local port, total = ...
local c = assert(socket.tcp())
assert(c:connect("127.0.0.1", port))
local byte = string.byte
local function handler(cmd, err, body) count = count + 1; bytes = bytes + #body end
count, bytes = 0, 0
while count < total do
  local head = assert(c:receive(4))
  local a, b, cc, d = byte(head, 1, 4)
  local frame = assert(c:receive(a + b * 256 + cc * 65536 + d * 16777216))
  local c1, c2, _, _, _, _, _, _, e1, e2 = byte(frame, 1, 10)
  handler(c1 + c2 * 256, e1 + e2 * 256, frame:sub(11))
end
c:close()
)";

double LuaSocketRate(int count, std::size_t bodySize) {
  const std::string frames = Frames(count, bodySize);
  int port = 0;
  const int listenFd = Listen(port);
  LuaFramework::LuaModule host;  // the same VM and modules the scripts get
  lua_State* L = host.lua;
  if (luaL_loadstring(L, kLuaLoop) != 0) Fail(lua_tostring(L, -1));
  lua_pushnumber(L, port);
  lua_pushnumber(L, count);
  const auto start = Clock::now();
  std::thread sender = Sender(listenFd, frames);
  // The script returns only after `total` frames, because a stream that ends early makes receive
  // return nil and its assert raise. That is why only the bytes are checked afterwards. The script
  // also closes its socket before returning, which lets the join finish.
  if (lua_pcall(L, 2, 0, 0) != 0) Fail(std::string("the Lua loop failed: ") + lua_tostring(L, -1));
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const double bytes = GlobalNumber(L, "bytes");
  sender.join();
  ::close(listenFd);
  if (bytes != static_cast<double>(count) * static_cast<double>(bodySize)) Fail("the Lua loop lost bytes");
  host.OnRelease();
  return count / seconds;
}

// Keeps the fastest round, as interference from other load mostly lowers a rate. Each round builds
// its own frames, listener and VM.
double Best(int rounds, double (*rate)(int, std::size_t), int count, std::size_t bodySize) {
  double best = 0;
  for (int i = 0; i < rounds; ++i) best = std::max(best, rate(count, bodySize));
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  bool quick = false;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--quick") {
      quick = true;
    } else if (option == "--help") {
      std::printf("usage: script_bridge_bench [--quick]\n"
                  "Received packets into LuaAPI.Tcp.OnSocket next to a LuaJIT + LuaSocket loop (best of 3).\n");
      return 0;
    } else {
      std::fprintf(stderr, "script_bridge_bench: unknown option %s\n", option.c_str());
      return 2;
    }
  }
  kelvo::Log::SetEnabled(false);  // as in release builds
  const int scale = quick ? 10 : 1;
  std::printf("| bodies | shell (frames/s) | LuaJIT + LuaSocket (frames/s) | ratio |\n|---|---|---|---|\n");
  // The counts shrink as bodies grow: small frames show the cost per call, large ones the cost of
  // moving bytes. With --quick they drop to 40000 and 2000.
  const struct {
    const char* name;
    std::size_t size;
    int count;
  } cases[] = {{"64 B", 64, 400000 / scale}, {"60 KB", 60 * 1024, 20000 / scale}};
  for (const auto& c : cases) {
    const double shell = Best(3, ShellRate, c.count, c.size);
    const double lua = Best(3, LuaSocketRate, c.count, c.size);
    // A ratio above 1 means the shell handled more frames per second.
    std::printf("| %s | %.0f | %.0f | %.2f |\n", c.name, shell, lua, shell / lua);
    // Shows each finished row at once, even when stdout is a pipe or a file and so fully buffered.
    std::fflush(stdout);
  }
  return 0;
}
