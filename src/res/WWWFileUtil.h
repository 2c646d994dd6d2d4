#pragma once
// Single files fetched by URL for the scripts: texts, images (decoded before
// they are handed out, with an optional copy on local storage used instead
// of the network on later requests) and videos saved to a given path. Each
// request is a routine on the routine host, registered under its URL so it
// can be stopped; stopping aborts its transfer. Results go to the two
// class-wide hooks the script host points at "LuaAPI.OnTextDownload" and
// "LuaAPI.OnTextureDownload" (2 = success, 3 = failure; every failure is
// reported through the text hook).
//
// Local paths are confined to the app's data and cache folders; copies are
// written atomically. A body that does not decode as an image is a failure
// and is never cached. Main thread only.

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "engine/delegate/multicast.h"
#include "engine/render/texture.h"
#include "engine/routine/routine.h"
#include "engine/routine/scheduler.h"

namespace kelvo::gui {
class UITexture;
}

class WWWFileUtil {
 public:
  static constexpr int kSuccess = 2;
  static constexpr int kFailure = 3;

  // Limits of every request (settings; tests shorten them).
  static inline long TextTimeoutSeconds = 30;
  static inline long ConnectTimeoutMs = 10000;
  static inline long LowSpeedBytesPerSecond = 1;
  static inline long LowSpeedSeconds = 30;
  static inline double CachedImageDelaySeconds = 0.03;

  using TextHook = kelvo::Multicast<const std::string& /*url*/, int /*code*/, const std::string& /*text*/>;
  using TextureHook =
      kelvo::Multicast<const std::string& /*url*/, int /*code*/, const std::shared_ptr<kelvo::Texture2D>&>;
  static inline TextHook textDownloaded;
  static inline TextureHook textureDownloaded;

  static WWWFileUtil* Instance();

  void DownloadText(const std::string& url);
  void DownloadTexture(const std::string& url, const std::string& nativePath);
  void DownloadMP4(const std::string& url, const std::string& localUrl);
  // Registers `routine` under the URL; an earlier one is replaced (not
  // stopped) with a warning.
  void AddDownloadCoroutine(const std::string& url, kelvo::RoutineHandle routine);
  void RemoveDownloadCoroutine(const std::string& url, bool isStopCoroutine);
  bool IsDownloading(const std::string& url) const { return downloadingMap.count(url) != 0; }

  // Shows the image stored at `nativePath` in the widget; false when there
  // is none or it does not decode.
  static bool SetTextureFromCache(kelvo::gui::UITexture* widget, const std::string& nativePath);
  // A flat file name for a URL: its last folder and file name (query
  // included) joined without "/" and "?"; false when the URL has no such two
  // segments.
  static std::pair<bool, std::string> ChangeURLToNative(const std::string& url);

  // Forgets every registration (tests; the routines are the host's).
  void Reset() { downloadingMap.clear(); }

 private:
  WWWFileUtil() = default;

  kelvo::Routine TextRoutine(std::string url);
  kelvo::Routine TextureRoutine(std::string url, std::string nativePath);
  kelvo::Routine VideoRoutine(std::string url, std::string localUrl);
  void Register(const std::string& url, kelvo::Routine routine);
  void Drop(const std::string& url) { downloadingMap.erase(url); }

  std::map<std::string, kelvo::RoutineHandle> downloadingMap;
};
