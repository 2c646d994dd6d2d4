#include "engine/app/application.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "engine/log/log.h"

extern char** environ;

namespace kelvo {
namespace {

struct State {
  std::mutex mutex;
  std::string persistentDataPath;
  std::string temporaryCachePath;
  std::string streamingAssetsPath;
  std::string builtinResourcesPath;
  std::string dataPath;
  std::string productName = "shell";
  std::string urlOpener = "xdg-open";
  std::optional<NetworkReachability> reachabilityOverride;
  bool paused = false;
  bool focused = true;
};

State& TheState() {
  static State state;
  return state;
}

std::atomic<bool>& QuittingFlag() {
  static std::atomic<bool> quitting{false};
  return quitting;
}

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string ExecutableFolder() {
  std::error_code code;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", code);
  if (code) return std::filesystem::current_path(code).string();
  return exe.parent_path().string();
}

// An XDG base folder: the variable when it holds an absolute path, otherwise
// $HOME joined with the fallback.
std::string XdgFolder(const char* variable, const char* homeFallback) {
  const char* value = std::getenv(variable);
  if (value != nullptr && value[0] == '/') return WithoutTrailingSlash(value);
  const char* home = std::getenv("HOME");
  const std::string base = (home != nullptr && home[0] != '\0') ? home : "/tmp";
  return WithoutTrailingSlash(base) + "/" + homeFallback;
}

std::string ConfiguredOr(std::string State::*field, std::string (*fallback)(const std::string&)) {
  State& state = TheState();
  std::string product;
  {
    std::lock_guard lock(state.mutex);
    if (!(state.*field).empty()) return state.*field;
    product = state.productName;
  }
  return fallback(product);
}

void Configure(std::string State::*field, std::string path) {
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  state.*field = WithoutTrailingSlash(std::move(path));
}

bool LooksCellular(std::string_view name) {
  static constexpr std::array<std::string_view, 5> prefixes = {"wwan", "wwp", "rmnet", "ppp", "ccmni"};
  return std::any_of(prefixes.begin(), prefixes.end(), [&](std::string_view p) { return name.starts_with(p); });
}

bool IsUsableAddress(const sockaddr* address) {
  if (address == nullptr) return false;
  if (address->sa_family == AF_INET) return true;
  if (address->sa_family != AF_INET6) return false;
  const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
  return !IN6_IS_ADDR_LINKLOCAL(&v6->sin6_addr) && !IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr);
}

// Waits for a spawned opener so it does not linger as a zombie.
void ReapInBackground(pid_t child) {
  std::thread([child] {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

}  // namespace

std::string Application::persistentDataPath() {
  return ConfiguredOr(&State::persistentDataPath,
                      [](const std::string& product) { return XdgFolder("XDG_DATA_HOME", ".local/share") + "/" + product; });
}

std::string Application::temporaryCachePath() {
  return ConfiguredOr(&State::temporaryCachePath,
                      [](const std::string& product) { return XdgFolder("XDG_CACHE_HOME", ".cache") + "/" + product; });
}

std::string Application::streamingAssetsPath() {
  return ConfiguredOr(&State::streamingAssetsPath,
                      [](const std::string&) { return ExecutableFolder() + "/StreamingAssets"; });
}

std::string Application::builtinResourcesPath() {
  return ConfiguredOr(&State::builtinResourcesPath, [](const std::string&) { return ExecutableFolder() + "/Resources"; });
}

std::string Application::dataPath() {
  return ConfiguredOr(&State::dataPath, [](const std::string&) { return ExecutableFolder(); });
}

void Application::SetPersistentDataPath(std::string path) { Configure(&State::persistentDataPath, std::move(path)); }
void Application::SetTemporaryCachePath(std::string path) { Configure(&State::temporaryCachePath, std::move(path)); }
void Application::SetStreamingAssetsPath(std::string path) { Configure(&State::streamingAssetsPath, std::move(path)); }
void Application::SetBuiltinResourcesPath(std::string path) { Configure(&State::builtinResourcesPath, std::move(path)); }
void Application::SetDataPath(std::string path) { Configure(&State::dataPath, std::move(path)); }

std::string Application::productName() {
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  return state.productName;
}

void Application::SetProductName(std::string name) {
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  state.productName = name.empty() ? "shell" : std::move(name);
}

NetworkReachability Application::internetReachability() {
  {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    if (state.reachabilityOverride) return *state.reachabilityOverride;
  }
  return ClassifyInterfaces(SystemInterfaces());
}

void Application::SetReachabilityOverride(std::optional<NetworkReachability> value) {
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  state.reachabilityOverride = value;
}

NetworkReachability Application::ClassifyInterfaces(const std::vector<NetworkInterfaceInfo>& interfaces) {
  bool carrier = false;
  for (const auto& item : interfaces) {
    if (!item.up || item.loopback || !item.hasAddress) continue;
    if (!LooksCellular(item.name)) return NetworkReachability::ReachableViaLocalAreaNetwork;
    carrier = true;
  }
  return carrier ? NetworkReachability::ReachableViaCarrierDataNetwork : NetworkReachability::NotReachable;
}

std::vector<NetworkInterfaceInfo> Application::SystemInterfaces() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) {
    Log::Warning(std::string("Application: cannot list network interfaces: ") + std::strerror(errno));
    return {};
  }
  std::map<std::string, NetworkInterfaceInfo> byName;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_name == nullptr) continue;
    NetworkInterfaceInfo& info = byName[entry->ifa_name];
    info.name = entry->ifa_name;
    info.up = info.up || (entry->ifa_flags & IFF_UP) != 0;
    info.loopback = info.loopback || (entry->ifa_flags & IFF_LOOPBACK) != 0;
    info.hasAddress = info.hasAddress || IsUsableAddress(entry->ifa_addr);
  }
  ::freeifaddrs(list);
  std::vector<NetworkInterfaceInfo> result;
  for (auto& [name, info] : byName) result.push_back(std::move(info));
  return result;
}

bool Application::OpenURL(const std::string& url) {
  std::string program;
  {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    program = state.urlOpener;
  }
  std::string urlArgument = url;
  char* argv[] = {program.data(), urlArgument.data(), nullptr};
  pid_t child = 0;
  const int result = ::posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ);
  if (result != 0) {
    Log::Error("Application: cannot start \"" + program + "\" to open a URL: " + std::strerror(result));
    return false;
  }
  ReapInBackground(child);
  return true;
}

void Application::SetUrlOpener(std::string program) {
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  state.urlOpener = program.empty() ? "xdg-open" : std::move(program);
}

void Application::Quit() { QuittingFlag().store(true); }
bool Application::isQuitting() { return QuittingFlag().load(); }
void Application::ResetQuitting() { QuittingFlag().store(false); }

void Application::NotifyPause(bool paused) {
  {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    state.paused = paused;
  }
  pauseChanged()(paused);
}

void Application::NotifyFocus(bool focused) {
  {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    state.focused = focused;
  }
  focusChanged()(focused);
}

bool Application::isPaused() {
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  return state.paused;
}

bool Application::isFocused() {
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  return state.focused;
}

Multicast<bool>& Application::pauseChanged() {
  static Multicast<bool> listeners;
  return listeners;
}

Multicast<bool>& Application::focusChanged() {
  static Multicast<bool> listeners;
  return listeners;
}

std::string Application::platform() { return "LinuxPlayer"; }

}  // namespace kelvo
