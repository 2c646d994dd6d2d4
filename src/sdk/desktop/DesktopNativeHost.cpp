#include "sdk/desktop/DesktopNativeHost.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "engine/fs/fs.h"
#include "sdk/HostMessages.h"
#include "sdk/NativeHostContract.h"

namespace Marlo::NativeHost {

namespace {

constexpr const char* kToolKit = "com.secondfury.nativetoolkit.NativeToolKitCtr";
constexpr const char* kUtil = "com.tessalworks.util.Util";
constexpr const char* kClipboard = "com.tessalworks.util.ClipboardTools";

std::string Lower(std::string text) {
  // The cast matters: std::tolower is undefined for a negative char, which bytes above 127 can be.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Accepts just the form DeviceId writes, so a cut-off or altered file counts as having no id.
bool IsHexId(const std::string& text) {
  if (text.size() != 32) return false;
  for (const char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace

DesktopNativeHost::DesktopNativeHost(std::filesystem::path dataDir) : dataDir_(std::move(dataDir)) {}

std::string DesktopNativeHost::EnvironmentLocale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    // The first variable with text wins, so LC_ALL overrides LANG. One that is set but empty is
    // passed over.
    if (value && *value) return value;
  }
  return "C";
}

// The encoding and modifier are cut first, then the country: "de_AT.UTF-8" becomes "de_AT", then
// "de". "C.UTF-8" is cut to "C" and gives "en".
std::string DesktopNativeHost::LanguageOf(const std::string& locale) {
  const std::string base = locale.substr(0, locale.find_first_of(".@"));
  if (base.empty() || base == "C" || base == "POSIX") return "en";
  return Lower(base.substr(0, base.find_first_of("_-")));
}

std::string DesktopNativeHost::CountryOf(const std::string& locale) {
  const std::string base = locale.substr(0, locale.find_first_of(".@"));
  const auto separator = base.find_first_of("_-");
  // A locale with no country part falls back too: "fr" gives "US", while "de_AT.UTF-8" gives "AT".
  if (base.empty() || base == "C" || base == "POSIX" || separator == std::string::npos) return "US";
  std::string country = base.substr(separator + 1);
  for (char& c : country) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return country;
}

Result DesktopNativeHost::DeviceId() {
  const std::filesystem::path file = dataDir_ / kDeviceIdFile;
  std::ifstream in(file);
  std::string id;
  if (in && std::getline(in, id) && IsHexId(id)) return Result::Ok(id);
  // First use on this install (or a damaged file): a fresh random id.
  std::random_device random;
  std::ostringstream text;
  for (int i = 0; i < 4; ++i) {
    char part[9];
    // Eight digits with leading zeros plus the terminator fill the nine bytes. Four parts make the
    // 32 digits that IsHexId demands on the next read.
    std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(random()));
    text << part;
  }
  id = text.str();
  std::error_code ignored;
  std::filesystem::create_directories(dataDir_, ignored);
  std::string error;
  // An id that could not be stored is not handed out, since the next call would produce a
  // different one.
  if (!kelvo::fs::AtomicReplace(file, id + "\n", &error)) return Result::Fail("cannot keep the device id: " + error);
  return Result::Ok(id);
}

Result DesktopNativeHost::CallStatic(const std::string& className, const std::string& method,
                                     const std::vector<Value>& args) {
  const HostCall* call = FindCall(className, method, Reach::Static);
  if (!call) return Result::Absent("not in the host contract: " + className + "." + method);
  if (std::string problem = CheckArguments(*call, args); !problem.empty()) return Result::Fail(problem);
  const std::string locale = EnvironmentLocale();
  if (className == kToolKit) {
    if (method == "getLocale") return Result::Ok(CountryOf(locale));
    if (method == "getLanuageCode") return Result::Ok(LanguageOf(locale));
    if (method == "getAPILevel") return Result::Ok(std::int32_t{0});
    if (presenter_ && (method == "showConfirm" || method == "showAlert" || method == "rateThisApp")) {
      return ShowDialog(method, args);
    }
    if (method == "getAndroidID") return DeviceId();
    if (method == "GetFreeDiskSpace") {
      std::string error;
      const auto free = kelvo::fs::FreeSpace(dataDir_, &error);
      if (!free) return Result::Fail("cannot read the free space: " + error);
      return Result::Ok(static_cast<std::int64_t>(*free));
    }
  }
  if (className == kUtil && method == "getSystemLanguage") return Result::Ok(LanguageOf(locale));
  if (className == kClipboard && method == "copyTextToClipboard") {
    clipboard_ = std::get<std::string>(args[0]);
    return Result::Ok();
  }
  if (className == kClipboard && method == "getTextFromClipboard") return Result::Ok(clipboard_);
  return Result::Absent("not available on desktop: " + className + "." + method);
}

Result DesktopNativeHost::ShowDialog(const std::string& method, const std::vector<Value>& args) {
  // showConfirm(title, message, positive, negative), showAlert(title, message,
  // button), rateThisApp(title, message, positive, neutral, negative).
  std::vector<std::string> buttons;
  for (std::size_t i = 2; i < args.size(); ++i) buttons.push_back(std::get<std::string>(args[i]));
  const int pressed = presenter_(std::get<std::string>(args[0]), std::get<std::string>(args[1]), buttons);
  if (method == "rateThisApp") {
    const bool known = pressed >= 0 && pressed < static_cast<int>(buttons.size());
    HostMessages::Post("NativeToolkit", "OnRatePress", known ? buttons[static_cast<std::size_t>(pressed)] : "");
  } else {
    HostMessages::Post("NativeToolkit", "OnDialogPress", pressed == 0 ? "Yes" : "No");
  }
  Result shown;  // built field by field: GCC's -O1 sees the defaulted Value as uninitialized
  shown.ok = true;
  return shown;
}

Result DesktopNativeHost::Call(const HostObject& object, const std::string& method, const std::vector<Value>&) {
  return Result::Absent("not available on desktop: " + object.className + "." + method);
}

Result DesktopNativeHost::GetStatic(const std::string& className, const std::string& field) {
  return Result::Absent("not available on desktop: " + className + "." + field);
}

Result DesktopNativeHost::New(const std::string& className, const std::vector<Value>&) {
  return Result::Absent("not available on desktop: new " + className);
}

}  // namespace Marlo::NativeHost
