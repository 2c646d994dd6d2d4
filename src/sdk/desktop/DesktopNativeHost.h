#pragma once
// The native host of the desktop player: answers from the operating system
// where a desktop has the thing (locale, free disk space, a clipboard, a
// per-install random device id, OS API level 0), and, with a window, the
// confirm, alert and rating dialogs as real dialogs answered to
// "NativeToolkit"; every other call of the host contract is not offered
// ("not available on desktop"). Main thread only.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "sdk/NativeHost.h"

namespace Marlo::NativeHost {

class DesktopNativeHost : public INativeHost {
 public:
  // `dataDir`: where the device id is kept and whose file system's free
  // space is reported.
  explicit DesktopNativeHost(std::filesystem::path dataDir);

  Result CallStatic(const std::string& className, const std::string& method, const std::vector<Value>& args) override;
  Result Call(const HostObject& object, const std::string& method, const std::vector<Value>& args) override;
  Result GetStatic(const std::string& className, const std::string& field) override;
  Result New(const std::string& className, const std::vector<Value>& args) override;

  // "en_US.UTF-8" -> "en" and "US"; "C" and "POSIX" count as en_US.
  static std::string LanguageOf(const std::string& locale);
  static std::string CountryOf(const std::string& locale);
  // The locale of the environment (LC_ALL, LC_MESSAGES, LANG).
  static std::string EnvironmentLocale();

  static constexpr const char* kDeviceIdFile = "device-id";

  // A modal dialog: title, message and button texts; the index of the
  // button pressed, or -1 when it was closed otherwise.
  using DialogPresenter =
      std::function<int(const std::string& title, const std::string& message, const std::vector<std::string>& buttons)>;
  // Set once a window exists; without one the dialogs are not offered.
  void SetDialogPresenter(DialogPresenter presenter) { presenter_ = std::move(presenter); }

 private:
  Result DeviceId();
  Result ShowDialog(const std::string& method, const std::vector<Value>& args);
  DialogPresenter presenter_;
  std::filesystem::path dataDir_;
  std::string clipboard_;
};

}  // namespace Marlo::NativeHost
