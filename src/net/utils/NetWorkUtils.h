#pragma once
// Small network checks for the network detection screen, the hot-update check
// and the scripts. Class-wide members only; main thread. A ping runs on a
// worker thread of its own that resolves the host name and measures the
// reply; the routine polls it. Workers are joined: at once when they are
// done, otherwise (a routine that gave up or was stopped cancels its worker)
// later by their owner, at the latest at process exit.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/routine/routine.h"

class NetWorkUtils {
 public:
  using PingCallback = std::function<void(std::int32_t time, const std::string& error)>;
  // Host name to address text, as ResolveHostNameToIP.
  using Resolver = std::function<std::string(const std::string& host, std::string& error)>;

  static const std::string NET_WORK_PERMISSION;  // "android.permission.INTERNET"

  // Whether the engine reports any internet reachability.
  static bool IsConnectedNetwork();
  // Desktop: no per-app permission exists, so true; the request does nothing.
  static bool HasNetWorkPermission();
  static void RequestNetWorkPermission();

  // Pings the host: checks at once, then every 0.1 s, giving up after about
  // 5.2 s; calls callback(milliseconds or -1, the resolver's error text).
  // The host name is resolved on the worker; a lookup still unanswered at
  // the end reports EAI_AGAIN's "{code}>>{message}". The caller runs the
  // routine.
  static kelvo::Routine PingCheck(std::string hostName, PingCallback callback);
  // The same with another resolver, called on the worker (tests).
  static kelvo::Routine PingCheck(std::string hostName, PingCallback callback, Resolver resolver);
  // Ping workers whose thread body has not returned yet.
  static int RunningPingWorkers();

  // The first IPv4 or IPv6 address of the host as text (IPv6 as eight groups
  // of four lower-case hex digits, unshortened), or empty with
  // error = "{code}>>{message}". Blocks until the resolver answers.
  static std::string ResolveHostNameToIP(const std::string& host, std::string& error);

  // Opens the network test screen through `detectionScreen` (the boot
  // screens hand it in; the network layer does not know the screens); an
  // error line while it is unset.
  static void OpenNetworkDetection(bool canSkip);
  static inline std::function<void(bool canSkip)> detectionScreen;
};
