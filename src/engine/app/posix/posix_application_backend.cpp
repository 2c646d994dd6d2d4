/*
 * Answers Application's platform questions from environment variables, /proc, getifaddrs and
 * posix_spawnp. Each opener that OpenURL starts is a child process whose pid goes into children_,
 * and ReapFinished later collects those that have ended. That happens at the start of each OpenURL
 * and in the destructor, so ended children do not pile up as zombies and no call waits for a
 * running one.
 */
#include "engine/app/posix/posix_application_backend.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

extern char** environ;

namespace kelvo {

namespace {

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// An XDG base folder: the variable when it holds an absolute path, otherwise
// $HOME joined with the fallback.
std::string XdgFolder(const char* variable, const char* homeFallback) {
  const char* value = std::getenv(variable);
  if (value != nullptr && value[0] == '/') return WithoutTrailingSlash(value);
  const char* home = std::getenv("HOME");
  // Without HOME the cache folder becomes "/tmp/.cache" rather than "/.cache" at the root.
  const std::string base = (home != nullptr && home[0] != '\0') ? home : "/tmp";
  return WithoutTrailingSlash(base) + "/" + homeFallback;
}

bool IsUsableAddress(const sockaddr* address) {
  if (address == nullptr) return false;
  if (address->sa_family == AF_INET) return true;
  if (address->sa_family != AF_INET6) return false;
  const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
  // Link-local and loopback addresses can exist with no network behind them, so they do not count.
  return !IN6_IS_ADDR_LINKLOCAL(&v6->sin6_addr) && !IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr);
}

// True when the child has ended (and is reaped now) or is not ours any more.
bool Reaped(pid_t child) {
  int status = 0;
  pid_t result;
  do {
    result = ::waitpid(child, &status, WNOHANG);
  } while (result < 0 && errno == EINTR);
  // With WNOHANG, zero means the child still runs and its pid stays listed; a pid or an error
  // drops it.
  return result != 0;
}

}  // namespace

PosixApplicationBackend::~PosixApplicationBackend() { ReapFinished(); }

std::string PosixApplicationBackend::UserDataFolder() { return XdgFolder("XDG_DATA_HOME", ".local/share"); }

std::string PosixApplicationBackend::UserCacheFolder() { return XdgFolder("XDG_CACHE_HOME", ".cache"); }

std::string PosixApplicationBackend::ExecutableFolder() {
  std::error_code code;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", code);
  if (code) return std::filesystem::current_path(code).string();
  return exe.parent_path().string();
}

std::vector<NetworkInterfaceInfo> PosixApplicationBackend::NetworkInterfaces(std::string& error) {
  error.clear();
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) {
    error = std::string("cannot list network interfaces: ") + std::strerror(errno);
    return {};
  }
  std::map<std::string, NetworkInterfaceInfo> byName;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_name == nullptr) continue;
    // getifaddrs gives an entry per address, so one interface can come several times. The flags
    // are joined with "or", so an entry without a usable address cannot undo an earlier one.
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

bool PosixApplicationBackend::OpenURL(const std::string& program, const std::string& url, std::string& error) {
  ReapFinished();
  // argv needs writable character pointers, hence the copies of both strings.
  std::string programArgument = program;
  std::string urlArgument = url;
  char* argv[] = {programArgument.data(), urlArgument.data(), nullptr};
  pid_t child = 0;
  const int result = ::posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ);
  if (result != 0) {
    // posix_spawnp returns the error number itself, so errno is not consulted.
    error = std::strerror(result);
    return false;
  }
  std::lock_guard lock(mutex_);
  children_.push_back(child);
  return true;
}

std::size_t PosixApplicationBackend::ReapFinished() {
  std::lock_guard lock(mutex_);
  std::erase_if(children_, Reaped);
  return children_.size();
}

}  // namespace kelvo
