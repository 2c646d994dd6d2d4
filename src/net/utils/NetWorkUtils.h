#pragma once
// Small network checks for the network detection screen, the hot-update check
// and the scripts. Class-wide members only; main thread.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/routine/routine.h"

class NetWorkUtils {
 public:
  using PingCallback = std::function<void(std::int32_t time, const std::string& error)>;

  static const std::string NET_WORK_PERMISSION;  // "android.permission.INTERNET"

  // Whether the engine reports any internet reachability.
  static bool IsConnectedNetwork();
  static bool HasNetWorkPermission();
  static void RequestNetWorkPermission();

  // Pings the host: checks at once, then every 0.1 s, giving up after about
  // 5.2 s; calls callback(milliseconds or -1, the resolver's error text).
  // The caller runs the routine.
  static kelvo::Routine PingCheck(std::string hostName, PingCallback callback);

  // The first IPv4 or IPv6 address of the host as text (IPv6 as eight groups
  // of four lower-case hex digits, unshortened), or empty with
  // error = "{code}>>{message}". Blocks until the resolver answers.
  static std::string ResolveHostNameToIP(const std::string& host, std::string& error);

  static void OpenNetworkDetection(bool canSkip);
};
