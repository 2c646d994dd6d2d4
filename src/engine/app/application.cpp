/*
 * Keeps one process-wide record of folder roots, names, the backend and the pause and focus flags
 * behind a single mutex, with the quit flag held apart as an atomic. Folder getters return the
 * configured path, or else build a default from the backend on that call. Reachability and URL
 * opening likewise read their setting first and then turn to the backend. The pattern throughout
 * is to copy what is needed under the lock, release it, and only then call the backend or the
 * listeners.
 */
#include "engine/app/application.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>

#include "engine/app/null/null_application_backend.h"
#include "engine/log/log.h"

namespace kelvo {
namespace {

// An empty folder string means "not configured" and selects the computed default. productName,
// urlOpener and backend are never left empty or null, because their setters put the default back.
struct State {
  std::mutex mutex;
  std::string persistentDataFolder;
  std::string temporaryCacheFolder;
  std::string packagedAssetsFolder;
  std::string builtinResourcesPath;
  std::string dataPath;
  std::string productName = "shell";
  std::string urlOpener = "xdg-open";
  std::optional<NetworkReachability> reachabilityOverride;
  std::shared_ptr<ApplicationBackend> backend = std::make_shared<NullApplicationBackend>();
  bool paused = false;
  bool focused = true;
};

// Built on the first call, which the language makes thread-safe. The reference comes back
// unlocked, so callers take state.mutex before they touch a field.
State& TheState() {
  static State state;
  return state;
}

// Kept out of State so that the frame loop can poll it without waiting for the mutex.
std::atomic<bool>& QuittingFlag() {
  static std::atomic<bool> quitting{false};
  return quitting;
}

// "/data//" becomes "/data", while "/" alone stays as the root, since stripping it would leave the
// empty string that means "not configured".
std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The member pointer picks which folder field to read, so the five getters share one locking and
// fallback path. The default is not stored: a later change of product name or backend shows up in
// the next call.
std::string ConfiguredOr(std::string State::*field, std::string (*fallback)(const std::string&)) {
  State& state = TheState();
  std::string product;
  {
    std::lock_guard lock(state.mutex);
    if (!(state.*field).empty()) return state.*field;
    product = state.productName;
  }
  // Must run after the lock is gone: the fallbacks call Application::backend(), which locks the
  // same non-recursive mutex and would deadlock.
  return fallback(product);
}

std::string ExecutableFolder() { return Application::backend()->ExecutableFolder(); }

void Configure(std::string State::*field, std::string path) {
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  state.*field = WithoutTrailingSlash(std::move(path));
}

// Matches prefixes because the system numbers its interfaces: "wwan0" and "rmnet1" match, "wlan0"
// and "eth0" do not.
bool LooksCellular(std::string_view name) {
  static constexpr std::array<std::string_view, 5> prefixes = {"wwan", "wwp", "rmnet", "ppp", "ccmni"};
  return std::any_of(prefixes.begin(), prefixes.end(), [&](std::string_view p) { return name.starts_with(p); });
}

}  // namespace

std::string Application::persistentDataFolder() {
  return ConfiguredOr(&State::persistentDataFolder,
                      [](const std::string& product) { return backend()->UserDataFolder() + "/" + product; });
}

std::string Application::temporaryCacheFolder() {
  return ConfiguredOr(&State::temporaryCacheFolder,
                      [](const std::string& product) { return backend()->UserCacheFolder() + "/" + product; });
}

std::string Application::packagedAssetsFolder() {
  return ConfiguredOr(&State::packagedAssetsFolder,
                      [](const std::string&) { return ExecutableFolder() + "/PackagedAssets"; });
}

std::string Application::builtinResourcesPath() {
  return ConfiguredOr(&State::builtinResourcesPath,
                      [](const std::string&) { return ExecutableFolder() + "/Resources"; });
}

std::string Application::dataPath() {
  return ConfiguredOr(&State::dataPath, [](const std::string&) { return ExecutableFolder(); });
}

void Application::SetPersistentDataFolder(std::string path) {
  Configure(&State::persistentDataFolder, std::move(path));
}
void Application::SetTemporaryCacheFolder(std::string path) {
  Configure(&State::temporaryCacheFolder, std::move(path));
}
void Application::SetPackagedAssetsFolder(std::string path) {
  Configure(&State::packagedAssetsFolder, std::move(path));
}
void Application::SetBuiltinResourcesPath(std::string path) {
  Configure(&State::builtinResourcesPath, std::move(path));
}
void Application::SetDataPath(std::string path) { Configure(&State::dataPath, std::move(path)); }

std::string Application::productName() {
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  return state.productName;
}

void Application::SetProductName(std::string name) {
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  // An empty name would make the default data root end in a bare "/" and lose its own subfolder.
  state.productName = name.empty() ? "shell" : std::move(name);
}

NetworkReachability Application::internetReachability() {
  {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    // An override answers at once, without listing the interfaces.
    if (state.reachabilityOverride) return *state.reachabilityOverride;
  }
  return ClassifyInterfaces(SystemInterfaces());
}

void Application::SetReachabilityOverride(std::optional<NetworkReachability> value) {
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  state.reachabilityOverride = value;
}

// The result does not depend on list order. For lo, wwan0 and eth0, all up with addresses, lo is
// skipped, wwan0 only sets the carrier flag, and eth0 returns local network; with eth0 down the
// loop ends and the flag gives carrier data.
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
  std::string error;
  std::vector<NetworkInterfaceInfo> interfaces = backend()->NetworkInterfaces(error);
  // The error text, not an empty list, marks a failure: a machine without interfaces is a valid
  // result and logs nothing.
  if (!error.empty()) Log::Warning("Application: " + error);
  return interfaces;
}

bool Application::OpenURL(const std::string& url) {
  std::string program;
  {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    program = state.urlOpener;
  }
  std::string error;
  // The returned shared pointer lives until the call ends, so a SetBackend on another thread
  // cannot destroy the backend in the middle of it.
  if (backend()->OpenURL(program, url, error)) return true;
  Log::Error("Application: cannot start \"" + program + "\" to open a URL: " + error);
  return false;
}

void Application::SetBackend(std::shared_ptr<ApplicationBackend> backend) {
  // Replacing null here lets the other methods use backend() without a check.
  if (!backend) backend = std::make_shared<NullApplicationBackend>();
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  state.backend = std::move(backend);
}

std::shared_ptr<ApplicationBackend> Application::backend() {
  State& state = TheState();
  std::lock_guard lock(state.mutex);
  return state.backend;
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
    // Stored before the listeners run, so one that asks isPaused() sees the new value; the lock
    // ends first because isPaused() takes it as well.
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

Platform Application::platform() { return Platform::LinuxPlayer; }

}  // namespace kelvo
