/*
 * Fetches files by URL in coroutine routines and hands the outcome to two class-wide hooks. Each
 * public download call builds a routine and passes it to Register, which starts it and keeps its
 * handle in downloadingMap while it runs. A routine waits for its answer, removes its own URL from
 * the map, and only then reports, so a hook may request the same URL again. Images already on
 * local storage skip the network, and a downloaded image is stored after it has been reported.
 */
#include "res/WWWFileUtil.h"

#include <filesystem>

#include "base/CoroutineManager.h"
#include "base/Logger.h"
#include "base/ScriptPaths.h"
#include "engine/fs/fs.h"
#include "engine/web/web_request.h"
#include "toolkit/UITexture.h"

namespace {

namespace stdfs = std::filesystem;
using RequestPtr = std::shared_ptr<kelvo::WebRequest>;
// The limit is 67,108,864 bytes. A stored image of exactly that size is still read; one byte more
// is refused.
constexpr std::uintmax_t kCachedImageCap = 64u * 1024 * 1024;

// Held in a request routine's frame: a routine stopped while it waits takes
// its transfer down with it.
struct AbortWhenStopped {
  RequestPtr request;
  // This also runs when a routine ends normally. The request is done by then, so nothing is
  // aborted.
  ~AbortWhenStopped() {
    if (request && !request->isDone()) request->Abort();
  }
};

// The limits are read on each call, so a changed setting affects requests made afterwards and not
// those under way.
RequestPtr NewGet(const std::string& url, long timeoutSeconds) {
  auto request = kelvo::WebRequest::Get(url);
  request->SetTimeout(static_cast<int>(timeoutSeconds));
  request->SetConnectTimeoutMs(WWWFileUtil::ConnectTimeoutMs);
  request->SetLowSpeedAbort(WWWFileUtil::LowSpeedBytesPerSecond, WWWFileUtil::LowSpeedSeconds);
  return request;
}

// Any one of the three signs is enough. ErrorText relies on this: when it finds no error text, the
// response code is what remains to be told.
bool Failed(const kelvo::WebRequest& request) {
  return request.isNetworkError() || request.isHttpError() || !request.error().empty();
}

// A 404 answer without error text becomes "HTTP 404"; otherwise the request's own text is used
// unchanged.
std::string ErrorText(const kelvo::WebRequest& request) {
  return request.error().empty() ? std::string("HTTP ") + std::to_string(request.responseCode()) : request.error();
}

void ReportText(const std::string& url, int code, const std::string& text) {
  WWWFileUtil::textDownloaded(url, code, text);
}

// The confined place of a script-given local path, or nothing (logged) when
// it is refused; an empty path is no path.
std::optional<stdfs::path> LocalPath(const std::string& path) {
  if (path.empty()) return std::nullopt;
  auto placed = ScriptPaths::Place(path, "WWWFileUtil");
  if (!placed || placed->relative.empty()) return std::nullopt;
  return placed->full;
}

// What a stored copy is read into: 2 x 2 in 32-bit ARGB without mipmaps,
// anisotropic level 3, bilinear filtering; the image sets the final size.
std::shared_ptr<kelvo::Texture2D> CachedImageTexture() {
  auto texture = std::make_shared<kelvo::Texture2D>(2, 2, kelvo::TexturePixelFormat::ARGB32, false);
  texture->setAnisotropicLevel(3);
  texture->setFiltering(kelvo::TextureFiltering::Bilinear);
  return texture;
}

// The image file decoded, or the reason it could not be.
std::shared_ptr<kelvo::Texture2D> ReadImage(const stdfs::path& path, std::string& error) {
  // The error_code overload turns a missing or unreadable file into an error text instead of an
  // exception inside the routine.
  std::error_code code;
  const auto size = stdfs::file_size(path, code);
  if (code) {
    error = code.message();
    return nullptr;
  }
  // The size is tested before the read, so an oversized file is never loaded into memory.
  if (size > kCachedImageCap) {
    error = "the file is larger than 64 MiB";
    return nullptr;
  }
  auto bytes = kelvo::fs::ReadFile(path, &error);
  if (!bytes) return nullptr;
  auto texture = CachedImageTexture();
  if (!texture->LoadImage(*bytes, &error)) return nullptr;
  // "icons/hero.png" gives the texture the name "hero".
  texture->setName(path.stem().string());
  return texture;
}

// The folder must exist before the file can be placed in it. When the first step fails the second
// is not tried, and error holds the cause of the step that failed.
bool StoreCopy(const stdfs::path& path, const std::string& bytes, std::string& error) {
  return kelvo::fs::EnsureDirectory(path.parent_path(), &error) && kelvo::fs::AtomicReplace(path, bytes, &error);
}

}  // namespace

WWWFileUtil* WWWFileUtil::Instance() {
  static WWWFileUtil* instance = new WWWFileUtil();  // lives as long as the process
  return instance;
}

void WWWFileUtil::Register(const std::string& url, kelvo::Routine routine) {
  // The test comes before the start because the new routine may finish at once, and its Drop would
  // remove the earlier entry too.
  if (downloadingMap.count(url)) Logger::Warning("当前已有当前url" + url + ", 将会覆盖掉!");
  const kelvo::RoutineHandle handle = Marlo::CoroutineManager::AddCoroutine(std::move(routine));
  // A request that answered before its first wait has dropped its URL
  // already: recording it now would leave a finished routine registered.
  if (handle.running()) downloadingMap[url] = handle;
}

void WWWFileUtil::DownloadText(const std::string& url) { Register(url, TextRoutine(url)); }

void WWWFileUtil::DownloadTexture(const std::string& url, const std::string& nativePath) {
  Register(url, TextureRoutine(url, nativePath));
}

void WWWFileUtil::DownloadMP4(const std::string& url, const std::string& localUrl) {
  Register(url, VideoRoutine(url, localUrl));
}

// Takes a routine that somebody else started. The handle is recorded even if it is no longer
// running, and it stays until the URL is removed, dropped or reset.
void WWWFileUtil::AddDownloadCoroutine(const std::string& url, kelvo::RoutineHandle routine) {
  if (downloadingMap.count(url)) Logger::Warning("当前已有当前url" + url + ", 将会覆盖掉!");
  downloadingMap[url] = routine;
}

void WWWFileUtil::RemoveDownloadCoroutine(const std::string& url, bool isStopCoroutine) {
  const auto entry = downloadingMap.find(url);
  if (entry == downloadingMap.end()) return;
  const kelvo::RoutineHandle routine = entry->second;
  // The entry goes first, so the URL no longer counts as downloading while the routine is being
  // stopped. An unknown URL is ignored.
  downloadingMap.erase(entry);
  if (isStopCoroutine && routine) kelvo::RoutineScheduler::Stop(routine);
}

// The parameters of the routines are taken by value: a coroutine frame outlives the call that
// created it, and a reference to the caller's string could dangle after the first wait.
kelvo::Routine WWWFileUtil::TextRoutine(std::string url) {
  AbortWhenStopped guard{NewGet(url, TextTimeoutSeconds)};
  guard.request->Send();
  co_await *guard.request;
  Drop(url);
  if (Failed(*guard.request)) {
    const std::string error = ErrorText(*guard.request);
    Logger::Warning("GetText Error: " + error + ". url=" + url);
    ReportText(url, kFailure, error);
    co_return;
  }
  ReportText(url, kSuccess, guard.request->text());
}

kelvo::Routine WWWFileUtil::TextureRoutine(std::string url, std::string nativePath) {
  const auto local = LocalPath(nativePath);
  std::error_code code;
  if (local && stdfs::exists(*local, code)) {
    // The wait suspends the routine before it has a result, so the cached path is registered and
    // can be stopped like a download.
    co_await kelvo::WaitForSeconds(CachedImageDelaySeconds);
    Drop(url);
    std::string error;
    // A stored file that cannot be read or decoded ends the request as a failure; the network is
    // not tried instead.
    auto texture = ReadImage(*local, error);
    if (!texture) {
      Logger::Warning("GetTexture Exception: " + error + ". native=" + nativePath);
      ReportText(url, kFailure, "Read Native Texture Error. err=" + error);
      co_return;
    }
    textureDownloaded(url, kSuccess, texture);
    co_return;
  }

  AbortWhenStopped guard{NewGet(url, 0)};
  guard.request->Send();
  co_await *guard.request;
  Drop(url);
  const kelvo::WebRequest& request = *guard.request;
  if (Failed(request)) {
    const std::string error = ErrorText(request);
    Logger::Warning("GetTexture Error: " + error + ". url=" + url);
    ReportText(url, kFailure, error);
    co_return;
  }
  auto texture = std::make_shared<kelvo::Texture2D>(2, 2);
  std::string decodeError;
  if (!texture->LoadImage(request.bytes(), &decodeError)) {
    // Not an image (an error page, a cut transfer): a failure, and nothing is cached.
    Logger::Warning("GetTexture Error: the body is not an image (" + decodeError + "). url=" + url);
    ReportText(url, kFailure, "the body is not an image: " + decodeError);
    co_return;
  }
  // A URL ending in "a/hero.png?v=2" gives "hero", since the stem is cut at the last dot of the
  // last segment.
  texture->setName(stdfs::path(url).stem().string());
  textureDownloaded(url, kSuccess, texture);
  // The file is looked for again because it may have appeared during the download. The texture has
  // been reported as a success already, so a failed store is only logged.
  if (local && !stdfs::exists(*local, code)) {
    std::string error;
    if (!StoreCopy(*local, request.bytes(), error)) {
      Logger::Error("GetTexture Exception: " + error + ". native=" + nativePath);
    }
  }
}

kelvo::Routine WWWFileUtil::VideoRoutine(std::string url, std::string localUrl) {
  AbortWhenStopped guard{NewGet(url, TextTimeoutSeconds)};
  guard.request->Send();
  co_await *guard.request;
  Drop(url);
  const kelvo::WebRequest& request = *guard.request;
  if (Failed(request)) {
    const std::string error = ErrorText(request);
    Logger::Warning("GetMP4 Error: " + error + ". url=" + url);
    ReportText(url, kFailure, error);
    co_return;
  }
  const auto local = LocalPath(localUrl);
  std::string error = local ? "" : "the local path is refused";
  // With a refused path the store is never attempted, and the text set above is what gets logged.
  // Success is reported only once the file is in place.
  if (!local || !StoreCopy(*local, request.bytes(), error)) {
    Logger::Error("GetMP4: cannot store \"" + localUrl + "\": " + error);
    ReportText(url, kFailure, request.error());
    co_return;
  }
  ReportText(url, kSuccess, "Success");
}

// Reads and decodes within the call, without a routine or a hook. On false the widget keeps the
// texture it had.
bool WWWFileUtil::SetTextureFromCache(kelvo::gui::UITexture* widget, const std::string& nativePath) {
  const auto local = LocalPath(nativePath);
  std::error_code code;
  if (!widget || !local || !stdfs::exists(*local, code)) return false;
  std::string error;
  auto texture = ReadImage(*local, error);
  if (!texture) return false;
  widget->setMainTexture(std::move(texture));
  return true;
}

// "host/a/icons/hero.png?v=2" yields "iconshero.pngv=2": the copy starts after the second slash
// from the end and leaves out "/" and "?".
std::pair<bool, std::string> WWWFileUtil::ChangeURLToNative(const std::string& url) {
  const auto last = url.rfind('/');
  if (last == std::string::npos) return {false, url.size() >= 7 ? url : std::string()};
  // This also keeps last - 1 from wrapping below zero when the only slash is the first character.
  if (last <= 1) return {false, {}};
  const auto before = url.rfind('/', last - 1);
  const std::size_t start = before == std::string::npos ? 0 : before + 1;
  // Refuses an empty folder or file segment. In "a//b" last is 2 and start is 2, so there is no
  // folder name; "a/b/" has nothing after its last slash.
  if (start >= last || last + 1 >= url.size()) return {false, {}};
  std::string name;
  for (std::size_t i = start; i < url.size(); ++i) {
    if (url[i] != '/' && url[i] != '?') name.push_back(url[i]);
  }
  return {true, name};
}
