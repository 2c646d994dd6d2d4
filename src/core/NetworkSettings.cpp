/*
 * Copies limits from the build settings into static fields and setters of the classes that use
 * them. Each number passes through Positive, which returns a value only when it is set and in
 * range, so a bad entry leaves its target untouched and the rest still apply. The settings are
 * read once per call, so an override file has to be loaded before this runs.
 */
#include "core/NetworkSettings.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "base/Logger.h"
#include "boot/LocalHotfix.h"
#include "core/AppUpdateState.h"
#include "core/BuildSettings.h"
#include "core/VarorAdiviz.h"
#include "engine/web/web_request.h"
#include "net/http/VantorHttpClient.h"
#include "net/tcp/TcpClient.h"
#include "res/VersionManager.h"

namespace {

// The setting `key` when it is set and positive and fits `max`, else nothing.
std::optional<long long> Positive(const char* key, long long max) {
  const std::optional<long long> set = BuildSettings::Count(key);
  if (!set) {
    // Count returns nothing both for a missing key and for one of another kind. Only the second
    // deserves a warning; it can occur because LoadOverride compares kinds only for keys that
    // already have a value.
    if (BuildSettings::IsSet(key)) {
      Logger::Warning(std::string("BuildSettings: ") + key + " is not a whole number; the default stays");
    }
    return std::nullopt;
  }
  const long long value = *set;
  // The upper bound keeps the callers' narrowing casts exact: 3000000000 for "ConnectTimeoutMs"
  // exceeds 2147483647 and is refused here instead of wrapping to a negative time-out.
  if (value <= 0 || value > max) {
    Logger::Warning(std::string("BuildSettings: ") + key + " = " + std::to_string(value) + " is out of range (1 to " +
                    std::to_string(max) + "); the default stays");
    return std::nullopt;
  }
  return value;
}

}  // namespace

void ApplyNetworkSettings() {
  // The 32-bit limit also serves the fields of type long, which has only 32 bits on some
  // platforms.
  constexpr long long kIntMax = std::numeric_limits<std::int32_t>::max();
  if (auto v = Positive("ConnectTimeoutMs", kIntMax))
    Marlo::TCP::TcpClient::Settings.ConnectTimeoutMs = static_cast<std::int32_t>(*v);
  if (auto v = Positive("SendTimeoutMs", kIntMax))
    Marlo::TCP::TcpClient::Settings.SendTimeoutMs = static_cast<std::int32_t>(*v);
  if (auto v = Positive("ReceiveHighWaterBytes", std::numeric_limits<std::int64_t>::max())) {
    Marlo::TCP::TcpClient::Settings.ReceiveHighWaterBytes = *v;
  }
  if (auto v = Positive("RequestTimeoutMs", kIntMax))
    Marlo::Net::VantorHttpClient::RequestTimeoutMs = static_cast<long>(*v);
  if (auto v = Positive("FormPostTimeoutMs", kIntMax))
    Marlo::Net::VantorHttpClient::FormPostTimeoutMs = static_cast<long>(*v);
  if (auto v = Positive("MaxWebBodyBytes", std::numeric_limits<std::int64_t>::max())) {
    // The value is known to be positive here, so the cast to unsigned cannot turn a negative
    // number into a huge cap.
    kelvo::WebRequest::SetDefaultMaxBodyBytes(static_cast<std::uint64_t>(*v));
  }
  // The boot's deadlines.
  if (auto v = Positive("HotUpdateInfoTimeoutMs", kIntMax)) AppUpdateState::InfoTimeoutMs = static_cast<long>(*v);
  if (auto v = Positive("AppPackageLengthTimeoutMs", kIntMax)) {
    AppUpdateState::AppPackageLengthTimeoutMs = static_cast<long>(*v);
  }
  if (auto v = Positive("BootConnectTimeoutMs", kIntMax)) VarorAdiviz::BootConnectTimeoutMs = static_cast<long>(*v);
  if (auto v = Positive("BootLowSpeedSeconds", kIntMax)) VarorAdiviz::BootLowSpeedSeconds = static_cast<long>(*v);
  if (auto v = Positive("BootLowSpeedBytesPerSecond", kIntMax)) {
    VarorAdiviz::BootLowSpeedBytesPerSecond = static_cast<long>(*v);
  }
  if (auto v = Positive("VersionCheckTimeoutMs", kIntMax)) VersionManager::CheckTimeoutMs = static_cast<long>(*v);
  // A CA given on the command line wins over the setting.
  if (const std::string ca = BuildSettings::Get("CAFile"); !ca.empty() && kelvo::WebRequest::ExtraCAFile().empty()) {
    kelvo::WebRequest::SetExtraCAFile(ca);
  }
  // An empty name counts as not set and leaves the current project name as it is.
  if (const std::string project = BuildSettings::Get("LocalHotfixProjectName"); !project.empty()) {
    LocalHotfix::ProjectName = project;
  }
}
