#pragma once
// The running application as the game sees it: its directory roots, network
// reachability, pause and focus notices, quitting and opening URLs.
// Class-wide state, safe from any thread; the pause and focus lists are
// called on the thread that raises the notice (the main thread).
// What the platform supplies (base folders, interfaces, the URL opener)
// comes from the chosen ApplicationBackend: the null backend until the
// player or a test fixture sets another with SetBackend.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/app/application_backend.h"
#include "engine/core/enum_names.h"
#include "engine/delegate/multicast.h"

namespace kelvo {

// The platforms a game runs on; Application::platform() names this build's.
enum class Platform : int { LinuxPlayer = 0, WindowsPlayer = 1, OSXPlayer = 2, Android = 3, IPhonePlayer = 4 };
inline constexpr auto kPlatformNames = DescribeEnum<Platform>({{"LinuxPlayer", Platform::LinuxPlayer},
                                                               {"WindowsPlayer", Platform::WindowsPlayer},
                                                               {"OSXPlayer", Platform::OSXPlayer},
                                                               {"Android", Platform::Android},
                                                               {"IPhonePlayer", Platform::IPhonePlayer}});

enum class NetworkReachability : int {
  NotReachable = 0,
  ReachableViaCarrierDataNetwork = 1,
  ReachableViaLocalAreaNetwork = 2,
};
inline constexpr auto kNetworkReachabilityNames = DescribeEnum<NetworkReachability>(
    {{"NotReachable", NetworkReachability::NotReachable},
     {"ReachableViaCarrierDataNetwork", NetworkReachability::ReachableViaCarrierDataNetwork},
     {"ReachableViaLocalAreaNetwork", NetworkReachability::ReachableViaLocalAreaNetwork}});

class Application {
 public:
  // The platform below; null restores the null backend. Chosen once, at
  // start, before anything asks for a folder.
  static void SetBackend(std::shared_ptr<ApplicationBackend> backend);
  static std::shared_ptr<ApplicationBackend> backend();

  // Directory roots, without a trailing "/". Each has a default until the
  // player sets it from its options:
  // * persistentDataFolder (--data): the backend's user data folder +
  //   "/<product>" (XDG on desktop: $XDG_DATA_HOME or ~/.local/share);
  // * temporaryCacheFolder (--cache): the backend's user cache folder +
  //   "/<product>";
  // * packagedAssetsFolder (--package, the install package's packaged
  //   assets): "PackagedAssets" next to the executable;
  // * builtinResourcesPath: "Resources" next to the executable;
  // * dataPath (the project data folder): the executable's folder.
  // Setting an empty text goes back to the default. Nothing is created here.
  static std::string persistentDataFolder();
  static std::string temporaryCacheFolder();
  static std::string packagedAssetsFolder();
  static std::string builtinResourcesPath();
  static std::string dataPath();
  static void SetPersistentDataFolder(std::string path);
  static void SetTemporaryCacheFolder(std::string path);
  static void SetPackagedAssetsFolder(std::string path);
  static void SetBuiltinResourcesPath(std::string path);
  static void SetDataPath(std::string path);

  // The folder name used below the XDG roots ("shell" unless set).
  static std::string productName();
  static void SetProductName(std::string name);

  // How the internet could be reached right now, from the system's network
  // interfaces (see ClassifyInterfaces), unless an override is set.
  static NetworkReachability internetReachability();
  static void SetReachabilityOverride(std::optional<NetworkReachability> value);
  // An up, non-loopback interface with an address counts: cellular-looking
  // names (wwan*, wwp*, rmnet*, ppp*, ccmni*) as carrier data, every other
  // (Wi-Fi, ethernet, ...) as local network, which wins when both exist.
  static NetworkReachability ClassifyInterfaces(const std::vector<NetworkInterfaceInfo>& interfaces);
  // The backend's interfaces, one entry per interface (a warning line when
  // they cannot be listed).
  static std::vector<NetworkInterfaceInfo> SystemInterfaces();

  // Hands `url` to the opener program ("xdg-open" unless set) as a single
  // argument, never through a shell, through the backend. False with an
  // error line when the program cannot be started; it runs on its own.
  static bool OpenURL(const std::string& url);
  static void SetUrlOpener(std::string program);

  // Asks the frame loop to stop; the loop reads isQuitting().
  static void Quit();
  static bool isQuitting();
  static void ResetQuitting();  // for a fresh run in the same process (tests)

  // Raised by the platform layer when the app goes to the background or back
  // and when the window gains or loses focus. Repeated notices of the same
  // state are passed on as well.
  static void NotifyPause(bool paused);
  static void NotifyFocus(bool focused);
  static bool isPaused();
  static bool isFocused();
  static Multicast<bool>& pauseChanged();
  static Multicast<bool>& focusChanged();

  static Platform platform();  // Platform::LinuxPlayer: this build is the desktop one
  static bool isEditor() { return false; }
};

}  // namespace kelvo
