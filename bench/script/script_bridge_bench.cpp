// Received packets into LuaAPI.Tcp.OnSocket, next to what a game gets
// without the shell: a standalone `luajit` process with LuaSocket that reads
// the stream 64 KB at a time, cuts the frames in Lua and calls a handler per
// frame (luasocket_peer.lua). Both handlers keep each body (the last 256 in a
// table), and every body is distinct (the frame number at both ends), so
// neither side can skip building the string. Both sides read from the same
// loopback sender thread; time runs from its accept to the last frame handled
// (for the peer: to its reply line). The figure is the ratio of frame rates.
//
// Usage: script_bridge_bench [--quick] [--rounds N] [--only shell|peer] [--luajit PATH] [--peer-script PATH]

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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

// Frames of command 3 with `bodySize`-byte bodies, `count` of them, written
// as fast as the socket takes them. Each body carries its frame number in its
// first and last four bytes (shorter bodies: as much as fits), so no two
// bodies are equal. Batches of about 256 KB are patched in place and sent.
class Sender {
 public:
  Sender(int listenFd, int count, std::size_t bodySize)
      : thread_([this, listenFd, count, bodySize] { Run(listenFd, count, bodySize); }) {}
  ~Sender() { Join(); }
  // Waits for the thread: the sender has written everything and read the
  // reply to its end (the peer's line, or nothing).
  void Join() {
    if (thread_.joinable()) thread_.join();
  }

  Clock::time_point accepted() const { return accepted_.load(); }
  Clock::time_point replied() const { return replied_; }
  const std::string& reply() const { return reply_; }

 private:
  void Run(int listenFd, int count, std::size_t bodySize) {
    ::pthread_setname_np(::pthread_self(), "bench-sender");
    pollfd waiting{listenFd, POLLIN, 0};
    if (::poll(&waiting, 1, 10000) != 1) return;
    const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    accepted_.store(Clock::now());
    const std::size_t frameSize = 14 + bodySize;
    const int perBatch = static_cast<int>(std::max<std::size_t>(1, (256 * 1024) / frameSize));
    std::string batch;
    for (int i = 0; i < perBatch; ++i) {
      const std::uint32_t length = static_cast<std::uint32_t>(10 + bodySize);
      const std::uint8_t header[14] = {static_cast<std::uint8_t>(length),
                                       static_cast<std::uint8_t>(length >> 8),
                                       static_cast<std::uint8_t>(length >> 16),
                                       static_cast<std::uint8_t>(length >> 24),
                                       3,
                                       0,
                                       0,
                                       0,
                                       0,
                                       0,
                                       0,
                                       0,
                                       0,
                                       0};
      batch.append(reinterpret_cast<const char*>(header), sizeof header);
      batch.append(bodySize, static_cast<char>('a' + i % 26));
    }
    bool open = true;
    for (int first = 0; open && first < count; first += perBatch) {
      const int frames = std::min(perBatch, count - first);
      for (int i = 0; i < frames; ++i) {
        const std::uint32_t number = static_cast<std::uint32_t>(first + i);
        char* body = batch.data() + static_cast<std::size_t>(i) * frameSize + 14;
        const std::size_t mark = std::min<std::size_t>(4, bodySize);
        std::memcpy(body, &number, mark);
        std::memcpy(body + bodySize - mark, &number, mark);
      }
      const std::size_t size = static_cast<std::size_t>(frames) * frameSize;
      for (std::size_t sent = 0; sent < size;) {
        const ssize_t n = ::send(fd, batch.data() + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0) {
          open = false;
          break;
        }
        sent += static_cast<std::size_t>(n);
      }
    }
    ::shutdown(fd, SHUT_WR);
    char text[256];
    for (ssize_t n; (n = ::recv(fd, text, sizeof text, 0)) > 0;) {
      if (reply_.empty()) replied_ = Clock::now();
      reply_.append(text, static_cast<std::size_t>(n));
    }
    ::close(fd);
  }

  std::atomic<Clock::time_point> accepted_{Clock::time_point{}};
  Clock::time_point replied_{};
  std::string reply_;
  std::thread thread_;
};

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

// The shell's handler: the same work as the peer's OnSocket (locals, the
// last 256 bodies kept); it raises the global `done` with the last frame.
constexpr const char* kHandler = R"(
local total = ...
local count, bytes = 0, 0
local kept, keep = {}, 256
LuaAPI = {Tcp = {}}
function LuaAPI.Tcp.OnSocket(cmd, err, body)
  count = count + 1
  bytes = bytes + #body
  kept[count % keep + 1] = body
  if count == total then done = {count, bytes} end
end
)";

// The handler's count and byte total once it has seen the last frame.
bool Done(lua_State* L, double& count, double& bytes) {
  lua_getglobal(L, "done");
  const bool done = lua_istable(L, -1);
  if (done) {
    lua_rawgeti(L, -1, 1);
    lua_rawgeti(L, -2, 2);
    count = lua_tonumber(L, -2);
    bytes = lua_tonumber(L, -1);
    lua_pop(L, 2);
  }
  lua_pop(L, 1);
  return done;
}

// Frames per second through the shell: transport, TickClient, the bridge, OnSocket.
double ShellRate(int count, std::size_t bodySize) {
  int port = 0;
  const int listenFd = Listen(port);
  Registry registry;
  registry.AddModule(std::make_unique<LuaFramework::LuaModule>());
  registry.AddModule(std::make_unique<LuaFramework::NetModule>());
  auto* host = dynamic_cast<LuaFramework::LuaModule*>(registry.FindModule("LuaModule"));
  lua_pushnumber(host->lua, count);
  if (luaL_loadstring(host->lua, kHandler) != 0) Fail(lua_tostring(host->lua, -1));
  lua_insert(host->lua, -2);
  if (lua_pcall(host->lua, 1, 0, 0) != 0) Fail(lua_tostring(host->lua, -1));
  registry.FindModule("NetModule")->Initialize(&registry);
  Sender sender(listenFd, count, bodySize);
  auto* tcp = Marlo::TCP::TcpClient::getInstance();
  tcp->connectWithIP("127.0.0.1", port);
  const auto deadline = Clock::now() + std::chrono::seconds(120);
  double seen = 0;
  double bytes = 0;
  while (!Done(host->lua, seen, bytes) && Clock::now() < deadline) tcp->TickClient();
  const auto end = Clock::now();
  tcp->disConnect();
  sender.Join();
  ::close(listenFd);
  registry.RemoveAllModules();
  if (seen != count || bytes != static_cast<double>(count) * static_cast<double>(bodySize))
    Fail("the shell delivered " + std::to_string(seen) + " of " + std::to_string(count) + " frames");
  return count / std::chrono::duration<double>(end - sender.accepted()).count();
}

struct PeerCommand {
  std::string luajit = "luajit";
  std::string script = LUASOCKET_PEER_SCRIPT;
};

// Frames per second through the standalone peer process.
double PeerRate(const PeerCommand& peer, int count, std::size_t bodySize) {
  int port = 0;
  const int listenFd = Listen(port);
  Sender sender(listenFd, count, bodySize);
  const std::string portText = std::to_string(port);
  const std::string countText = std::to_string(count);
  std::vector<char*> argv = {const_cast<char*>(peer.luajit.c_str()), const_cast<char*>(peer.script.c_str()),
                             const_cast<char*>(portText.c_str()), const_cast<char*>(countText.c_str()), nullptr};
  pid_t pid = 0;
  if (::posix_spawnp(&pid, peer.luajit.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    ::close(listenFd);
    Fail("cannot start " + peer.luajit);
  }
  sender.Join();
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(listenFd);
  const std::string expected =
      countText + " " + std::to_string(static_cast<unsigned long long>(count) * bodySize) + "\n";
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || sender.reply() != expected)
    Fail("the peer answered \"" + sender.reply() + "\" instead of \"" + expected.substr(0, expected.size() - 1) + "\"");
  return count / std::chrono::duration<double>(sender.replied() - sender.accepted()).count();
}

}  // namespace

int main(int argc, char** argv) {
  bool quick = false;
  int rounds = 3;
  std::string only;  // "shell" or "peer": measure one side (for profiles)
  PeerCommand peer;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    const bool hasValue = i + 1 < argc;
    if (option == "--quick") {
      quick = true;
    } else if (option == "--rounds" && hasValue) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (option == "--only" && hasValue) {
      only = argv[++i];
    } else if (option == "--luajit" && hasValue) {
      peer.luajit = argv[++i];
    } else if (option == "--peer-script" && hasValue) {
      peer.script = argv[++i];
    } else if (option == "--help") {
      std::printf(
          "usage: script_bridge_bench [--quick] [--rounds N] [--only shell|peer] [--luajit PATH] [--peer-script PATH]\n"
          "Received packets into LuaAPI.Tcp.OnSocket next to a standalone LuaJIT + LuaSocket peer\n"
          "(best of N rounds, default 3, taken in turns).\n");
      return 0;
    } else {
      std::fprintf(stderr, "script_bridge_bench: unknown option %s\n", option.c_str());
      return 2;
    }
  }
  kelvo::Log::SetEnabled(false);  // as in release builds
  const int scale = quick ? 10 : 1;
  std::printf(
      "| bodies | frames | shell (frames/s) | LuaJIT + LuaSocket (frames/s) | ratio |\n|---|---|---|---|---|\n");
  const struct {
    const char* name;
    std::size_t size;
    int count;
  } cases[] = {{"64 B", 64, 4000000 / scale}, {"60 KB", 60 * 1024, 60000 / scale}};
  for (const auto& c : cases) {
    double shell = 0;
    double lua = 0;
    for (int round = 0; round < rounds; ++round) {
      if (only != "peer") shell = std::max(shell, ShellRate(c.count, c.size));
      if (only != "shell") lua = std::max(lua, PeerRate(peer, c.count, c.size));
    }
    std::printf("| %s | %d | %.0f | %.0f | %.2f |\n", c.name, c.count, shell, lua, shell / lua);
    std::fflush(stdout);
  }
  return 0;
}
