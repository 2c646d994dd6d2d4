#include "res/VersionManager.h"

#include <algorithm>
#include <cctype>

#include "base/Logger.h"
#include "engine/app/application.h"
#include "engine/web/web_request.h"
#include "res/ResourceManager.h"

void VersionManager::SetDownloadURL(const std::string& downloadURL) { downloadBaseURL = downloadURL; }

std::string VersionManager::GetDownloadURL() { return kelvo::Application::persistentDataFolder() + "/Bundles"; }

kelvo::Routine VersionManager::Init() {
  const std::optional<std::string> channelName = Marlo::ResourceManager::environment().channelAppName();
  std::string name = channelName.value_or("");
  name.erase(std::remove_if(name.begin(), name.end(), [](unsigned char c) { return std::isspace(c); }), name.end());
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  appName = name;
  isVersionInit = true;
  co_await VersionCheck();
  downloadStatusFile = GetDownloadURL() + "/DownloadStatus.txt";
}

kelvo::RoutineHandle VersionManager::UpdateVersionAsync() { return Instance()->StartCoroutine(Instance()->VersionCheck()); }

kelvo::Routine VersionManager::VersionCheck() {
  if (isChecking) co_await kelvo::WaitUntil([] { return !isChecking; });
  isChecking = true;
  lastCheckAnswered = false;
  bool failed = downloadBaseURL.empty();
  if (!failed) {
    const auto request = kelvo::WebRequest::Get(downloadBaseURL + VersionDataFile);
    request->SetTimeoutMs(CheckTimeoutMs);
    request->SetConnectTimeoutMs(CheckTimeoutMs);
    request->Send();
    co_await request;
    // No version data on the server: nothing newer to fetch.
    lastCheckAnswered = request->errorKind() == kelvo::WebErrorKind::None || request->responseCode() == 404;
    failed = !lastCheckAnswered;
  }
  if (failed) Logger::Warning(CheckFailedWarning);
  isChecking = false;
}
